// qolm-modplay: any tracker module of the MOD family through the show's
// player and the emulated card, to the audio device in real time or to WAV
// files as fast as the host computes them.

#include "host/kit/command_line.h"
#include "host/kit/interrupt_flag.h"
#include "host/kit/key_list.h"
#include "host/kit/module_check.h"
#include "host/kit/output_file.h"
#include "host/kit/real_time_pacer.h"
#include "host/kit/status_line.h"
#include "host/output/json_lines.h"
#include "host/output/sdl_audio.h"
#include "host/output/wav_writer.h"
#include "music/player.h"
#include "platform/pc.h"

#include <unistd.h>

#include <cerrno>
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

constexpr const char* Program = "qolm-modplay";

// The song plays until it would start over; one that keeps changing is cut here.
constexpr double LongestSongSeconds = 30 * 60;
// The name the module has on the emulated DOS.
constexpr char DosName[] = "MODULE.MOD";
// What the program leaves itself of DOS memory: the rest is the module's.
constexpr std::uint16_t ProgramParagraphs = 0x100;

struct Options {
	fs::path module;
	fs::path wav;
	fs::path stems;
	std::string tick_log;
	std::optional<double> seconds;
};

// The options, or the exit code of --help and --version.
std::optional<int> ParseOptions(int argc, char** argv, Options& options)
{
	bool have_module = false;
	frontends::CommandLine line(Program, "[options] FILE",
	                            "Plays a tracker module of the MOD family (4, 6 or 8 channels, 15 or 31 samples) "
	                            "through the show's player and the emulated sound card.");
	line.Value("--wav", "OUT.wav",
	           "render to a 48000 Hz stereo WAV file as fast as possible instead of playing on the audio device",
	           [&](const std::string& value) {
		           if (value.empty()) {
			           throw frontends::UsageError("--wav needs a file name");
		           }
		           options.wav = value;
	           });
	line.Value("--stems", "DIR",
	           "also render each channel on its own, as DIR/channel-N.wav beside the mix (DIR/mix.wav, or the "
	           "--wav file): the same length, and together the mix",
	           [&](const std::string& value) {
		           if (value.empty()) {
			           throw frontends::UsageError("--stems needs a folder name");
		           }
		           options.stems = value;
	           });
	line.Value("--tick-log", "FILE",
	           "one JSON line per tick and channel: time, order, pattern, row, tick, channel, sample, the note's "
	           "period, and the frequency value and volume the player sends to the card",
	           [&](const std::string& value) { options.tick_log = value; });
	line.Value("--seconds", "N",
	           "play N seconds (default: once through the song, up to where it would start over; at most 30 "
	           "minutes)",
	           [&](const std::string& value) { options.seconds = frontends::ParseSeconds(value, "--seconds"); });
	line.Operands([&](const std::string& value) {
		if (have_module) {
			throw frontends::UsageError("one module at a time (\"" + value + "\" is a second)");
		}
		options.module = value;
		have_module = true;
	});
	line.Note("On a terminal the order, pattern, row and time show as it plays. Ctrl+C stops it.");
	frontends::DescribeInterruptExits(line);
	if (const std::optional<int> done = line.Parse(argc, argv)) {
		return done;
	}
	if (!have_module) {
		throw frontends::UsageError("no module file given");
	}
	return std::nullopt;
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

music::ModuleHeaderCheck CheckModuleFile(const fs::path& module)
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
	return frontends::CheckModule(module);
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

// One JSON line per channel at each tick of the song.
class TickLog {
public:
	TickLog(std::ostream& out, const music::Player& player) : out_(out), player_(player) {}

	// After a timer interrupt at `at`: the lines of the tick it played, if any.
	void AfterInterrupt(EmuTime at)
	{
		const music::Player::SongPosition p = player_.position();
		if (p.ticksPlayed == ticks_) {
			return;
		}
		ticks_ = p.ticksPlayed;
		const std::string time = host::FormatSeconds(at);
		for (int c = 0; c < player_.channelCount(); ++c) {
			const music::ChannelRecord& channel = player_.channel(c);
			char line[256];
			std::snprintf(line, sizeof line,
			              "{\"t\":%s,\"order\":%d,\"pattern\":%d,\"row\":%d,\"tick\":%d,\"channel\":%d,"
			              "\"sample\":%d,\"period\":%d,\"card_frequency\":%d,\"volume\":%d,\"card_volume\":%d}\n",
			              time.c_str(), p.orderPosition, p.pattern, p.row, p.tick, c + 1, channel.sample,
			              channel.period, channel.freqValue, channel.volume, player_.CardVolume(channel.volume));
			out_ << line;
		}
	}

private:
	std::ostream& out_;
	const music::Player& player_;
	std::uint64_t ticks_ = 0;
};

// What one pass through the song does besides playing it.
struct Pass {
	platform::AudioSink* sink = nullptr;
	std::optional<int> solo; // the only channel heard
	bool live = false;       // paced to real time
	std::ostream* tick_log = nullptr;
	std::string status; // before the song position on the status line
};

// The module loaded on a fresh PC of its own, in the private DOS folder.
struct LoadedModule {
	platform::Pc pc;
	music::Player player;

	explicit LoadedModule(const fs::path& folder, const fs::path& module)
	    : pc(platform::PcConfig{.current_directory = folder}), player(pc)
	{
		pc.vga().SetFormsPictures(false);
		pc.DosResize(pc.ProgramSegment(), ProgramParagraphs);
		player.PlayerInit();
		player.PlayerDefaults();
		const std::uint8_t code = player.LoadModule(DosName);
		if (code == music::LoadOpenFailed) {
			throw std::runtime_error("cannot open " + module.string());
		}
		if (code == music::LoadNoMemory) {
			throw std::runtime_error(module.string() + " needs more memory than DOS has (" +
			                         std::to_string(player.patternCount()) + " patterns)");
		}
	}
};

// Plays the song once on `loaded`, as `pass` says; returns how long it played.
EmuTime PlayPass(const Options& options, LoadedModule& loaded, const Pass& pass)
{
	platform::Pc& pc = loaded.pc;
	music::Player& player = loaded.player;
	pc.gf1().SetAudioSink(pass.sink);
	if (pass.solo) {
		pc.gf1().SetHeardVoices(1u << *pass.solo);
	}
	std::unique_ptr<frontends::RealTimePacer> pacer;
	if (pass.live) {
		pacer = std::make_unique<frontends::RealTimePacer>([](EmuTime) {});
		pc.clock().Attach(pacer.get());
	}
	std::optional<TickLog> tick_log;
	if (pass.tick_log) {
		tick_log.emplace(*pass.tick_log, player);
	}

	player.PlayerStart();
	const EmuTime start = pc.Now();
	const EmuTime end = start + platform::FromSeconds(options.seconds.value_or(LongestSongSeconds));
	SongEnd song_end;
	frontends::StatusLine status;
	auto show_status = [&] {
		const music::Player::SongPosition p = player.position();
		const double seconds = platform::ToSeconds(pc.Now() - start);
		const int minutes = static_cast<int>(seconds / 60);
		char line[160];
		std::snprintf(line, sizeof line, "%sorder %3d/%-3d  pattern %3d  row %2d  %2d:%04.1f", pass.status.c_str(),
		              p.orderPosition, player.songLength(), p.pattern, p.row, minutes, seconds - minutes * 60);
		status.Draw(line);
	};
	while (pc.Now() < end && !frontends::Interrupted()) {
		pc.AdvanceTo(std::min(pc.pit().NextEventTime(), end));
		if (tick_log) {
			tick_log->AfterInterrupt(pc.Now());
		}
		if (!options.seconds && song_end.RowSeenAgain(player.position())) {
			break;
		}
		if (status.Due()) {
			show_status();
		}
	}
	if (status.shown()) {
		show_status();
	}
	status.Clear();
	const EmuTime played = pc.Now() - start;
	player.PlayerStop();
	player.FreeModule();
	if (pacer && !frontends::Interrupted()) {
		// The device's queue plays out before the program ends.
		pc.AdvanceBy(platform::FromSeconds(host::SdlAudioOut::MaxQueueSeconds));
	}
	pc.gf1().FlushAudio();
	return played;
}

int Play(const Options& options)
{
	const auto started = std::chrono::steady_clock::now();
	const music::ModuleHeaderCheck check = CheckModuleFile(options.module);
	host::AddRunInput(options.module, "the module");
	const std::string tag = FormatTag(options.module);
	DosFolder folder(options.module);

	auto first = std::make_unique<LoadedModule>(folder.path(), options.module);
	const music::Player& player = first->player;
	std::printf("%s: %s, %d channels, %d patterns, song length %d\n", options.module.string().c_str(),
	            player.has31Samples() ? ("format " + tag).c_str() : "15-sample format", player.channelCount(),
	            player.patternCount(), player.songLength());
	std::fflush(stdout);
	if (check.Short(fs::file_size(options.module))) {
		std::fprintf(stderr, "%s: %s ends before the data its header promises; the rest plays as silence\n", Program,
		             options.module.string().c_str());
	}
	const int channels = player.channelCount();

	if (!options.stems.empty()) {
		std::error_code error;
		fs::create_directories(options.stems, error);
		if (!fs::is_directory(options.stems)) {
			throw std::runtime_error("cannot create the folder " + options.stems.string() + ": " + error.message());
		}
	}
	const std::unique_ptr<host::OutputFile> tick_log = frontends::OpenOutput(options.tick_log);

	Pass mix;
	mix.tick_log = tick_log ? &tick_log->stream() : nullptr;
	std::unique_ptr<host::WavWriter> wav;
	std::unique_ptr<host::SdlAudioOut> audio;
	const fs::path mix_file = !options.wav.empty()    ? options.wav
	                          : options.stems.empty() ? fs::path()
	                                                  : options.stems / "mix.wav";
	if (!mix_file.empty()) {
		// Nothing else runs beside the song: the resampling and writing cost
		// least on this thread.
		wav = std::make_unique<host::WavWriter>(mix_file, host::WavWriter::Work::OnCaller);
		mix.sink = wav.get();
	} else {
		audio = std::make_unique<host::SdlAudioOut>(Program);
		mix.sink = audio.get();
		mix.live = true;
	}
	const EmuTime song = PlayPass(options, *first, mix);
	EmuTime interrupted_at = song;
	first.reset();
	if (wav) {
		wav->Finish();
	}
	std::vector<std::string> written;
	if (wav) {
		written.push_back(mix_file.string());
	}
	if (tick_log) {
		tick_log->Commit();
		written.push_back(options.tick_log);
	}

	for (int c = 0; c < channels && !options.stems.empty() && !frontends::Interrupted(); ++c) {
		const fs::path stem_file = options.stems / ("channel-" + std::to_string(c + 1) + ".wav");
		host::WavWriter stem(stem_file, host::WavWriter::Work::OnCaller);
		LoadedModule loaded(folder.path(), options.module);
		Pass pass;
		pass.sink = &stem;
		pass.solo = c;
		pass.status = "channel " + std::to_string(c + 1) + "/" + std::to_string(channels) + "  ";
		interrupted_at = PlayPass(options, loaded, pass);
		stem.Finish();
		written.push_back(stem_file.string());
	}
	if (frontends::Interrupted()) {
		std::fprintf(stderr, "%s: %s\n", Program, frontends::InterruptedLine(interrupted_at, written).c_str());
		return frontends::InterruptedExitCode();
	}
	if (!written.empty()) {
		const double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
		std::printf("%s: %s\n", Program,
		            frontends::ClosingLine(written, "the song", platform::ToSeconds(song), host).c_str());
	}
	return frontends::ExitSuccess;
}

} // namespace

int main(int argc, char** argv)
{
	// Ctrl+C stops the playing loop at the next timer interrupt.
	frontends::CatchInterrupts();
	return frontends::RunMain(Program, argc, argv, ParseOptions, Play);
}
