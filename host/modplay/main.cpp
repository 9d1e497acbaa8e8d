// qolm-modplay: any tracker module of the MOD family through the show's
// player and the emulated card, to the audio device in real time or to a
// WAV file as fast as the host computes it.

#include "host/kit/interrupt_flag.h"
#include "host/kit/key_list.h"
#include "host/kit/real_time_pacer.h"
#include "host/output/sdl_audio.h"
#include "host/output/wav_writer.h"
#include "music/player.h"
#include "platform/pc.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;
using platform::EmuTime;

constexpr int ExitError = 1;
constexpr int ExitUsage = 2;

// The song plays until it would start over; one that keeps changing is cut here.
constexpr double LongestSongSeconds = 30 * 60;
// The smallest module: the 15-sample layout's header.
constexpr std::uintmax_t SmallestModule = 600;
// The name the module has on the emulated DOS.
constexpr char DosName[] = "MODULE.MOD";
// What the program leaves itself of DOS memory: the rest is the module's.
constexpr std::uint16_t ProgramParagraphs = 0x100;

constexpr const char* Usage = "usage: qolm-modplay [options] FILE\n"
                              "Plays a tracker module of the MOD family (4, 6 or 8 channels, 15 or 31 samples)\n"
                              "through the show's player and the emulated sound card.\n"
                              "  --wav OUT.wav    render to a 48000 Hz stereo WAV file as fast as possible\n"
                              "                   instead of playing on the audio device\n"
                              "  --seconds N      play N seconds (default: once through the song, up to\n"
                              "                   where it would start over; at most 30 minutes)\n"
                              "  --help           show this text\n"
                              "Exit code: 0 when played, 1 when the file cannot be played, 2 for a usage error.\n";

struct UsageError : std::runtime_error {
	using std::runtime_error::runtime_error;
};

struct Options {
	fs::path module;
	fs::path wav;
	std::optional<double> seconds;
	bool help = false;
};

Options ParseOptions(int argc, char** argv)
{
	Options options;
	bool have_module = false;
	bool only_files = false;
	for (int i = 1; i < argc; ++i) {
		std::string arg = argv[i];
		if (!only_files && arg == "--") {
			only_files = true;
			continue;
		}
		if (only_files || arg.empty() || arg[0] != '-' || arg == "-") {
			if (have_module) {
				throw UsageError("one module at a time (\"" + arg + "\" is a second)");
			}
			options.module = arg;
			have_module = true;
			continue;
		}
		std::optional<std::string> inline_value;
		if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
			inline_value = arg.substr(eq + 1);
			arg.resize(eq);
		}
		auto value = [&]() -> std::string {
			if (inline_value) {
				return *inline_value;
			}
			if (i + 1 >= argc) {
				throw UsageError(arg + " needs a value");
			}
			return argv[++i];
		};
		if (arg == "--help" || arg == "-h") {
			options.help = true;
		} else if (arg == "--wav") {
			options.wav = value();
			if (options.wav.empty()) {
				throw UsageError("--wav needs a file name");
			}
		} else if (arg == "--seconds") {
			try {
				options.seconds = frontends::ParseSeconds(value(), "--seconds");
			} catch (const std::invalid_argument& error) {
				throw UsageError(error.what());
			}
		} else {
			throw UsageError("unknown option " + arg);
		}
	}
	if (!options.help && !have_module) {
		throw UsageError("no module file given");
	}
	return options;
}

// The module under a plain DOS name: a private folder holding a link to the
// host file, so any name the host accepts plays. Removed on the way out.
class DosFolder {
public:
	explicit DosFolder(const fs::path& module)
	{
		std::string pattern = (fs::temp_directory_path() / "qolm-modplay-XXXXXX").string();
		if (::mkdtemp(pattern.data()) == nullptr) {
			throw std::runtime_error("cannot make a temporary folder: " + std::string(std::strerror(errno)));
		}
		folder_ = pattern;
		fs::create_symlink(fs::absolute(module), folder_ / DosName);
	}
	~DosFolder()
	{
		std::error_code error;
		fs::remove_all(folder_, error);
	}
	DosFolder(const DosFolder&) = delete;
	DosFolder& operator=(const DosFolder&) = delete;

	const fs::path& path() const { return folder_; }

private:
	fs::path folder_;
};

// The four bytes of the format tag, if the file has them.
std::string FormatTag(const fs::path& module)
{
	std::ifstream in(module, std::ios::binary);
	char tag[4] = {};
	in.seekg(1080);
	in.read(tag, 4);
	return in ? std::string(tag, 4) : std::string();
}

void CheckModuleFile(const fs::path& module)
{
	std::error_code error;
	const fs::file_status status = fs::status(module, error);
	if (!fs::exists(status)) {
		throw std::runtime_error("cannot open " + module.string() + ": no such file");
	}
	if (!fs::is_regular_file(status)) {
		throw std::runtime_error("cannot play " + module.string() + ": not a file");
	}
	std::ifstream probe(module, std::ios::binary);
	if (!probe) {
		throw std::runtime_error("cannot open " + module.string() + ": " + std::strerror(errno));
	}
	const std::uintmax_t size = fs::file_size(module, error);
	if (size == 0) {
		throw std::runtime_error(module.string() + " is empty");
	}
	if (size < SmallestModule) {
		throw std::runtime_error(module.string() + " is too short for a module (" + std::to_string(size) + " bytes)");
	}
}

// The song's end: the first row read a second time, at the same order
// position, means the song has started over.
class SongEnd {
public:
	bool RowSeenAgain(const music::Player::SongPosition& position)
	{
		if (position.rowsPlayed == rows_) {
			return false;
		}
		rows_ = position.rowsPlayed;
		return !seen_.insert({position.orderPosition, position.row}).second;
	}

private:
	std::uint64_t rows_ = 0;
	std::set<std::pair<int, int>> seen_;
};

// The one-line status on a terminal.
class StatusLine {
public:
	explicit StatusLine(const music::Player& player)
	    : player_(player), shown_(isatty(STDERR_FILENO) != 0), last_(std::chrono::steady_clock::now())
	{
	}

	void Update(double seconds, bool force = false)
	{
		if (!shown_) {
			return;
		}
		const auto now = std::chrono::steady_clock::now();
		if (!force && now - last_ < std::chrono::milliseconds(100)) {
			return;
		}
		last_ = now;
		const music::Player::SongPosition p = player_.Position();
		const int minutes = static_cast<int>(seconds / 60);
		std::fprintf(stderr, "\rorder %3d/%-3d  pattern %3d  row %2d  %2d:%04.1f \033[K", p.orderPosition,
		             player_.songLength(), p.pattern, p.row, minutes, seconds - minutes * 60);
		std::fflush(stderr);
		drawn_ = true;
	}
	void Clear()
	{
		if (drawn_) {
			std::fputs("\r\033[K", stderr);
			std::fflush(stderr);
		}
	}

private:
	const music::Player& player_;
	bool shown_;
	bool drawn_ = false;
	std::chrono::steady_clock::time_point last_;
};

int Play(const Options& options)
{
	CheckModuleFile(options.module);
	const std::string tag = FormatTag(options.module);
	DosFolder folder(options.module);

	std::unique_ptr<platform::WavWriter> wav;
	if (!options.wav.empty()) {
		wav = std::make_unique<platform::WavWriter>(options.wav);
	}

	platform::PcConfig config;
	config.current_directory = folder.path();
	platform::Pc pc(config);
	pc.vga().SetFormsPictures(false);
	music::Player player(pc);

	pc.DosResize(pc.ProgramSegment(), ProgramParagraphs);
	player.PlayerInit();
	player.PlayerDefaults();
	const std::uint8_t code = player.LoadModule(DosName);
	if (code == music::LoadOpenFailed) {
		throw std::runtime_error("cannot open " + options.module.string());
	}
	if (code == music::LoadNoMemory) {
		throw std::runtime_error(options.module.string() + " needs more memory than DOS has (" +
		                         std::to_string(player.patternCount()) + " patterns)");
	}
	std::printf("%s: %s, %d channels, %d patterns, song length %d\n", options.module.string().c_str(),
	            player.has31Samples() ? ("format " + tag).c_str() : "15-sample format", player.channelCount(),
	            player.patternCount(), player.songLength());
	std::fflush(stdout);
	if (player.fileShort()) {
		std::fprintf(stderr, "qolm-modplay: %s ends before the data its header promises; the rest plays as silence\n",
		             options.module.string().c_str());
	}

	std::unique_ptr<platform::SdlAudioOut> audio;
	std::unique_ptr<frontends::RealTimePacer> pacer;
	if (wav) {
		pc.gf1().SetAudioSink(wav.get());
	} else {
		audio = std::make_unique<platform::SdlAudioOut>("qolm-modplay");
		pc.gf1().SetAudioSink(audio.get());
		pacer = std::make_unique<frontends::RealTimePacer>([](EmuTime) {});
		pc.clock().Attach(pacer.get());
	}

	player.PlayerStart();
	const EmuTime start = pc.Now();
	const EmuTime end = start + platform::FromSeconds(options.seconds.value_or(LongestSongSeconds));
	SongEnd song_end;
	StatusLine status(player);
	while (pc.Now() < end && !frontends::Interrupted()) {
		pc.AdvanceTo(std::min(pc.pit().NextEventTime(), end));
		if (!options.seconds && song_end.RowSeenAgain(player.Position())) {
			break;
		}
		status.Update(platform::ToSeconds(pc.Now() - start));
	}
	status.Update(platform::ToSeconds(pc.Now() - start), true);
	status.Clear();
	player.PlayerStop();
	player.FreeModule();
	if (pacer && !frontends::Interrupted()) {
		// The device's queue plays out before the program ends.
		pc.AdvanceBy(platform::FromSeconds(platform::SdlAudioOut::MaxQueueSeconds));
	}
	pc.gf1().FlushAudio();
	if (wav) {
		wav->Finish();
	}
	return frontends::Interrupted() ? frontends::ExitInterrupted : 0;
}

} // namespace

int main(int argc, char** argv)
{
	Options options;
	try {
		options = ParseOptions(argc, argv);
	} catch (const UsageError& error) {
		std::fprintf(stderr, "qolm-modplay: %s\n%s", error.what(), Usage);
		return ExitUsage;
	}
	if (options.help) {
		std::fputs(Usage, stdout);
		return 0;
	}
	// Ctrl+C stops the playing loop at the next timer interrupt.
	frontends::CatchInterrupts();
	try {
		return Play(options);
	} catch (const std::exception& error) {
		std::fprintf(stderr, "qolm-modplay: %s\n", error.what());
		return ExitError;
	}
}
