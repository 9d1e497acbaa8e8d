// qolm-record: the show headless, in emulated time, as fast as the host
// computes it, with scripted keys and frame, event, picture and sound output.

#include "driver/show.h"
#include "platform/frontends/common/data_folder.h"
#include "platform/frontends/common/output_file.h"
#include "platform/frontends/common/key_list.h"
#include "platform/output/event_log.h"
#include "platform/output/frame_log.h"
#include "platform/output/json_lines.h"
#include "platform/output/png_writer.h"
#include "platform/output/wav_writer.h"
#include "platform/pc.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::EmuTime;

constexpr int kExitError = 1;
constexpr int kExitUsage = 2;
constexpr int kExitStopped = 3;

// How long the recording goes on after the show has ended.
constexpr EmuTime kAfterExit = platform::kPicosPerSecond;

constexpr const char* kUsage = "usage: qolm-record [options]\n"
                               "Runs the show headless in emulated time, as fast as the host computes it.\n"
                               "  --data DIR          folder that stands for the show's current directory\n"
                               "                      (default: the current directory if it holds the data\n"
                               "                      files, else the data folder beside this program)\n"
                               "  --keys LIST         keys as KEY@SECONDS or KEY@SECONDS/HOLD, comma-separated;\n"
                               "                      KEY is one printable character or esc, enter, space;\n"
                               "                      released after 0.1 s or HOLD seconds (default: y@0)\n"
                               "  --until SECONDS     stop at this emulated time\n"
                               "  --frame-log FILE    one JSON line per displayed frame\n"
                               "  --event-log FILE    one JSON line per BIOS or DOS event\n"
                               "  --png DIR           with --png-at T1,T2,...: for each time, the last frame\n"
                               "                      formed at or before it, as DIR/frame-T.png\n"
                               "  --audio FILE.wav    the sound card's output, 48000 Hz stereo 16-bit\n"
                               "  --help              show this text\n"
    "The recording goes on for a second after the show ends, on its last screen.\n"
                               "Exit code: the show's; 2 for a usage error; 3 when the show waits for a key\n"
                               "that no scripted key will answer.\n";

struct UsageError : std::runtime_error {
	using std::runtime_error::runtime_error;
};

struct Options {
	fs::path data;
	std::vector<frontends::ScriptedKey> keys;
	std::optional<double> until;
	std::string frame_log;
	std::string event_log;
	std::string png_dir;
	std::vector<double> png_at;
	std::string audio;
	bool help = false;
};

Options ParseOptions(int argc, char** argv)
{
	Options options;
	std::string keys = "y@0";
	bool have_data = false;
	for (int i = 1; i < argc; ++i) {
		std::string arg = argv[i];
		std::optional<std::string> inline_value;
		if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
			inline_value = arg.substr(eq + 1);
			arg.resize(eq);
		}
		if (arg == "--help" || arg == "-h") {
			options.help = true;
			continue;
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
		try {
			if (arg == "--data") {
				options.data = value();
				have_data = true;
			} else if (arg == "--keys") {
				keys = value();
			} else if (arg == "--until") {
				options.until = frontends::ParseSeconds(value(), "--until");
			} else if (arg == "--frame-log") {
				options.frame_log = value();
			} else if (arg == "--event-log") {
				options.event_log = value();
			} else if (arg == "--png") {
				options.png_dir = value();
			} else if (arg == "--png-at") {
				options.png_at = frontends::ParseSecondsList(value(), "--png-at time");
			} else if (arg == "--audio") {
				options.audio = value();
			} else if (!arg.empty() && arg[0] == '-') {
				throw UsageError("unknown option " + arg);
			} else {
				throw UsageError("unexpected argument \"" + arg + "\"");
			}
		} catch (const std::invalid_argument& error) {
			throw UsageError(error.what());
		}
	}
	if (options.help) {
		return options;
	}
	try {
		options.keys = frontends::ParseKeyList(keys);
	} catch (const std::invalid_argument& error) {
		throw UsageError(std::string("--keys: ") + error.what());
	}
	if (options.png_dir.empty() != options.png_at.empty()) {
		throw UsageError("--png DIR and --png-at T1,T2,... go together");
	}
	if (have_data) {
		std::error_code error;
		if (!fs::is_directory(options.data, error)) {
			throw UsageError("--data: no folder " + options.data.string());
		}
	} else {
		options.data = frontends::DefaultDataFolder();
	}
	return options;
}

std::string TimeName(double seconds)
{
	char text[32];
	const auto result = std::to_chars(text, text + sizeof text, seconds);
	return "frame-" + std::string(text, result.ptr) + ".png";
}

// The frames of the run: the frame log, the pictures asked for, and the
// progress line.
class RecordFrames : public platform::FrameSink {
public:
	RecordFrames(std::ostream* log, fs::path png_dir, const std::vector<double>& png_at)
	    : log_(log), png_dir_(std::move(png_dir))
	{
		for (const double t : png_at) {
			shots_.push_back(Shot{platform::FromSeconds(t), png_dir_ / TimeName(t)});
		}
		std::stable_sort(shots_.begin(), shots_.end(), [](const Shot& a, const Shot& b) { return a.at < b.at; });
	}

	void OnFrame(const platform::Frame& frame) override
	{
		++frames_;
		if (log_) {
			*log_ << platform::FrameLogLine(frame) << '\n';
		}
		// A frame after a shot's time means the held one was the last at or before it.
		while (next_shot_ < shots_.size() && frame.time > shots_[next_shot_].at) {
			WriteShot();
		}
		if (next_shot_ < shots_.size()) {
			held_ = frame;
			have_held_ = true;
		}
	}

	// At the end of the run: the last frame stands for every remaining time.
	void Finish()
	{
		while (next_shot_ < shots_.size()) {
			WriteShot();
		}
	}

	std::uint64_t frames() const { return frames_; }

private:
	struct Shot {
		EmuTime at;
		fs::path file;
	};

	void WriteShot()
	{
		const Shot& shot = shots_[next_shot_++];
		if (!have_held_) {
			if (!warned_) {
				std::fprintf(stderr, "qolm-record: no frame formed by %s s; no picture written for it%s\n",
				             platform::FormatSeconds(shot.at).c_str(),
				             next_shot_ < shots_.size() ? " (nor for later times without a frame)" : "");
				warned_ = true;
			}
			return;
		}
		platform::WritePng(shot.file, held_);
	}

	std::ostream* log_;
	fs::path png_dir_;
	std::vector<Shot> shots_;
	std::size_t next_shot_ = 0;
	platform::Frame held_;
	bool have_held_ = false;
	bool warned_ = false;
	std::uint64_t frames_ = 0;
};

// A timed device on the PC's clock that stops the run at --until and, on a
// terminal, shows the progress on standard error.
class RunWatch : public platform::TimedDevice {
public:
	static constexpr EmuTime kProgressStep = platform::kPicosPerSecond / 4;

	RunWatch(std::optional<EmuTime> until, bool progress, const RecordFrames& frames)
	    : until_(until), progress_(progress), frames_(frames), started_(std::chrono::steady_clock::now())
	{
		next_progress_ = progress_ ? kProgressStep : kNever;
	}

	bool until_reached() const { return until_reached_; }

	EmuTime NextEventTime() const override { return std::min(until_.value_or(kNever), next_progress_); }

	void RunEvent(EmuTime at) override
	{
		if (at >= next_progress_) {
			next_progress_ += kProgressStep;
			ShowProgress(at);
		}
		if (until_ && at >= *until_) {
			until_reached_ = true;
			next_progress_ = kNever;
			throw platform::MachineStop("the time limit of --until is reached");
		}
	}

	void ShowProgress(EmuTime at)
	{
		const double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
		const double emulated = platform::ToSeconds(at);
		char line[160];
		int n = std::snprintf(line, sizeof line, "\r%8.2f s emulated  %7llu frames  %5.1fx real time", emulated,
		                      static_cast<unsigned long long>(frames_.frames()), host > 0 ? emulated / host : 0.0);
		if (until_ && *until_ > 0 && n > 0) {
			const double done = std::min(1.0, emulated / platform::ToSeconds(*until_));
			constexpr int kBar = 24;
			const int filled = static_cast<int>(done * kBar);
			std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "  [%.*s%*s] %3d%%", filled,
			              "########################", kBar - filled, "", static_cast<int>(done * 100));
		}
		std::fputs(line, stderr);
		std::fflush(stderr);
		shown_ = true;
	}

	void ClearProgress()
	{
		if (shown_) {
			std::fputs("\r\033[K", stderr);
			std::fflush(stderr);
		}
	}

private:
	std::optional<EmuTime> until_;
	bool progress_;
	const RecordFrames& frames_;
	std::chrono::steady_clock::time_point started_;
	EmuTime next_progress_ = kNever;
	bool until_reached_ = false;
	bool shown_ = false;
};

int Record(const Options& options)
{
	const auto frame_log = frontends::OpenOutput(options.frame_log);
	const auto event_log_file = frontends::OpenOutput(options.event_log);
	if (!options.png_dir.empty()) {
		std::error_code error;
		fs::create_directories(options.png_dir, error);
		if (!fs::is_directory(options.png_dir)) {
			throw std::runtime_error("cannot create the folder " + options.png_dir);
		}
	}
	std::unique_ptr<platform::WavWriter> wav;
	if (!options.audio.empty()) {
		wav = std::make_unique<platform::WavWriter>(options.audio);
	}

	if (const std::string warning = frontends::MissingDataWarning(options.data); !warning.empty()) {
		std::fprintf(stderr, "qolm-record: %s\n", warning.c_str());
	}
	platform::PcConfig config;
	config.current_directory = options.data;
	platform::Pc pc(config);
	RecordFrames frames(frame_log.get(), options.png_dir, options.png_at);
	std::optional<EmuTime> until;
	if (options.until) {
		until = platform::FromSeconds(*options.until);
	}
	RunWatch watch(until, isatty(STDERR_FILENO) != 0, frames);
	std::optional<platform::EventLog> event_log;
	if (event_log_file) {
		event_log.emplace(*event_log_file);
		pc.SetObserver(&*event_log);
	}
	pc.vga().SetFrameSink(&frames);
	if (wav) {
		pc.gf1().SetAudioSink(wav.get());
	}
	if (until || isatty(STDERR_FILENO)) {
		pc.clock().Attach(&watch);
	}
	for (const frontends::ScriptedKey& key : options.keys) {
		pc.keyboard().ScheduleKey(key.at, key.hold, key.stroke);
	}

	int code = 0;
	std::string stopped;
	try {
		try {
			auto show = std::make_unique<driver::Show>(pc);
			show->Run();
		} catch (const platform::ProgramExit& exit) {
			code = exit.code;
			// The PC goes on showing the program's last screen, so a
			// recording ends on the goodbye message.
			pc.AdvanceBy(kAfterExit);
		}
	} catch (const platform::MachineStop& stop) {
		if (!watch.until_reached()) {
			stopped = stop.what();
			code = kExitStopped;
		}
	}
	watch.ClearProgress();

	// Everything rendered so far reaches the outputs.
	pc.gf1().FlushAudio();
	frames.Finish();
	if (wav) {
		wav->Finish();
	}
	for (std::ofstream* stream : {frame_log.get(), event_log_file.get()}) {
		if (stream) {
			stream->flush();
			if (!*stream) {
				throw std::runtime_error("cannot write a log file");
			}
		}
	}
	if (!stopped.empty()) {
		std::fprintf(stderr, "qolm-record: stopped at %s s: %s\n", platform::FormatSeconds(pc.Now()).c_str(),
		             stopped.c_str());
	}
	return code;
}

} // namespace

int main(int argc, char** argv)
{
	Options options;
	try {
		options = ParseOptions(argc, argv);
	} catch (const UsageError& error) {
		std::fprintf(stderr, "qolm-record: %s\n%s", error.what(), kUsage);
		return kExitUsage;
	}
	if (options.help) {
		std::fputs(kUsage, stdout);
		return 0;
	}
	try {
		return Record(options);
	} catch (const std::exception& error) {
		std::fprintf(stderr, "qolm-record: %s\n", error.what());
		return kExitError;
	}
}
