// qolm-record: the show headless, in emulated time, as fast as the host
// computes it, with scripted keys and frame, event, picture and sound output.

#include "host/kit/data_folder.h"
#include "host/kit/key_list.h"
#include "host/kit/output_file.h"
#include "host/kit/recorded_run.h"
#include "host/output/event_log.h"
#include "host/output/frame_log.h"
#include "host/output/json_lines.h"
#include "host/output/png_writer.h"
#include "host/output/port_log.h"
#include "host/output/video_writer.h"
#include "host/output/wav_writer.h"
#include "platform/pc.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <csignal>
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

constexpr int ExitError = 1;
constexpr int ExitUsage = 2;

// The length of a recording of the whole show with the default keys (the
// exit comes at 725.9 s), for the progress bar.
constexpr EmuTime ExpectedShowLength = 727 * platform::PicosPerSecond;

constexpr const char* Usage = "usage: qolm-record [options]\n"
                              "Runs the show headless in emulated time, as fast as the host computes it.\n"
                              "  --data DIR          folder that stands for the show's current directory\n"
                              "                      (default: the current directory if it holds the data\n"
                              "                      files, else the data folder beside this program)\n"
                              "  --keys LIST         keys as KEY@SECONDS or KEY@SECONDS/HOLD, comma-separated;\n"
                              "                      KEY is one printable character or esc, enter, space,\n"
                              "                      f1..f10, up, down, left, right, home, end, pgup, pgdn,\n"
                              "                      ins, del;\n"
                              "                      released after 0.1 s or HOLD seconds (default: y@0)\n"
                              "  --until SECONDS     stop at this emulated time\n"
                              "  --frame-log FILE    one JSON line per displayed frame\n"
                              "  --event-log FILE    one JSON line per BIOS or DOS event\n"
                              "  --port-log FILE     one JSON line per I/O port access\n"
                              "  --png DIR           with --png-at T1,T2,...: for each time, the last frame\n"
                              "                      formed at or before it, as DIR/frame-T.png\n"
                              "  --audio FILE.wav    the sound card's output, 48000 Hz stereo 16-bit\n"
                              "  --video FILE.mp4    pictures and sound as H.264 and AAC, each frame for\n"
                              "                      its own duration, scaled to 4:3 with sharp pixels\n"
                              "  --size WxH          the video's size, even numbers (default: 1440x1080)\n"
                              "  --crf N             the video's quality, 0 (lossless) to 51 (default: 18)\n"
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
	std::string port_log;
	std::string png_dir;
	std::vector<double> png_at;
	std::string audio;
	std::string video;
	platform::VideoSettings video_settings;
	bool help = false;
};

// Whole decimal number from `low` to `high`.
int ParseWhole(std::string_view text, int low, int high, const std::string& what)
{
	int value = 0;
	const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
	if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
		throw UsageError(what + " \"" + std::string(text) + "\" is not a whole number from " + std::to_string(low) +
		                 " to " + std::to_string(high));
	}
	return value;
}

// WxH, both even (the colour planes are halved), at least 16 and at most 8192.
void ParseSize(const std::string& text, platform::VideoSettings& settings)
{
	const std::size_t x = text.find('x');
	if (x == std::string::npos) {
		throw UsageError("--size \"" + text + "\" is not WIDTHxHEIGHT (such as 1440x1080)");
	}
	settings.width = ParseWhole(std::string_view(text).substr(0, x), 16, 8192, "--size width");
	settings.height = ParseWhole(std::string_view(text).substr(x + 1), 16, 8192, "--size height");
	if (settings.width % 2 != 0 || settings.height % 2 != 0) {
		throw UsageError("--size " + text + ": width and height must be even");
	}
}

Options ParseOptions(int argc, char** argv)
{
	Options options;
	std::string keys = "y@0";
	bool have_data = false;
	bool have_video_setting = false;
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
			} else if (arg == "--port-log") {
				options.port_log = value();
			} else if (arg == "--png") {
				options.png_dir = value();
			} else if (arg == "--png-at") {
				options.png_at = frontends::ParseSecondsList(value(), "--png-at time");
			} else if (arg == "--audio") {
				options.audio = value();
			} else if (arg == "--video") {
				options.video = value();
			} else if (arg == "--size") {
				ParseSize(value(), options.video_settings);
				have_video_setting = true;
			} else if (arg == "--crf") {
				options.video_settings.crf = ParseWhole(value(), 0, 51, "--crf");
				have_video_setting = true;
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
	if (have_video_setting && options.video.empty()) {
		throw UsageError("--size and --crf go with --video FILE.mp4");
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

// The frames of the run: the frame log, the pictures asked for, the video,
// and the count for the progress line.
class RecordFrames : public platform::FrameSink {
public:
	RecordFrames(std::ostream* log, fs::path png_dir, const std::vector<double>& png_at, platform::FrameSink* video)
	    : png_dir_(std::move(png_dir)), video_(video)
	{
		if (log) {
			log_.emplace(*log);
		}
		for (const double t : png_at) {
			shots_.push_back(Shot{platform::FromSeconds(t), png_dir_ / TimeName(t)});
		}
		std::stable_sort(shots_.begin(), shots_.end(), [](const Shot& a, const Shot& b) { return a.at < b.at; });
	}

	void OnFrame(const platform::Frame& frame) override
	{
		++frames_;
		if (log_) {
			log_->OnFrame(frame);
		}
		if (video_) {
			video_->OnFrame(frame);
		}
		// A frame after a shot's time means the held one was the last at or before it.
		while (next_shot_ < shots_.size() && frame.time > shots_[next_shot_].at) {
			WriteShot();
		}
		// Only a new picture needs copying: the PNG is made of its pixels.
		if (next_shot_ < shots_.size() && (frame.picture == 0 || frame.picture != held_.picture)) {
			held_ = frame;
			have_held_ = true;
		}
	}

	// At the end of the run: the last frame stands for every remaining time,
	// and the log's waiting lines are written.
	void Finish()
	{
		while (next_shot_ < shots_.size()) {
			WriteShot();
		}
		if (log_) {
			log_->Flush();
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

	std::optional<platform::FrameLog> log_;
	fs::path png_dir_;
	platform::FrameSink* video_;
	std::vector<Shot> shots_;
	std::size_t next_shot_ = 0;
	platform::Frame held_;
	bool have_held_ = false;
	bool warned_ = false;
	std::uint64_t frames_ = 0;
};

// The card's output to each sound file of the run.
class AudioOutputs : public platform::AudioSink {
public:
	void Add(platform::AudioSink* sink) { sinks_.push_back(sink); }
	bool empty() const { return sinks_.empty(); }

	void OnAudio(const std::int16_t* stereo, std::size_t frames, double rate_hz) override
	{
		for (platform::AudioSink* sink : sinks_) {
			sink->OnAudio(stereo, frames, rate_hz);
		}
	}

private:
	std::vector<platform::AudioSink*> sinks_;
};

// A timed device on the PC's clock that stops the run at --until and, on a
// terminal, shows the progress on standard error.
class RunWatch : public platform::TimedDevice {
public:
	static constexpr EmuTime ProgressStep = platform::PicosPerSecond / 4;

	RunWatch(std::optional<EmuTime> until, bool progress, const RecordFrames& frames)
	    : until_(until), progress_(progress), frames_(frames), started_(std::chrono::steady_clock::now())
	{
		next_progress_ = progress_ ? ProgressStep : Never;
	}

	bool until_reached() const { return until_reached_; }

	EmuTime NextEventTime() const override { return std::min(until_.value_or(Never), next_progress_); }

	void RunEvent(EmuTime at) override
	{
		if (at >= next_progress_) {
			next_progress_ += ProgressStep;
			ShowProgress(at);
		}
		if (until_ && at >= *until_) {
			until_reached_ = true;
			next_progress_ = Never;
			throw platform::MachineStop("the time limit of --until is reached");
		}
	}

	// Emulated time done of the expected length (--until, else the show's),
	// the speed, and the host time left at that speed.
	void ShowProgress(EmuTime at)
	{
		const double host = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
		const double emulated = platform::ToSeconds(at);
		const double length = platform::ToSeconds(until_.value_or(ExpectedShowLength));
		const double speed = host > 0 ? emulated / host : 0.0;
		const double done = length > 0 ? std::min(1.0, emulated / length) : 1.0;
		constexpr int Bar = 24;
		const int filled = static_cast<int>(done * Bar);
		char left[32] = "";
		if (speed > 0 && emulated < length) {
			const auto seconds = static_cast<long>((length - emulated) / speed + 0.5);
			std::snprintf(left, sizeof left, "  %ld:%02ld left", seconds / 60, seconds % 60);
		}
		char line[160];
		std::snprintf(line, sizeof line, "\r%7.1f of %s%.0f s [%.*s%*s] %3d%%  %7llu frames  %5.1fx real time%s\033[K",
		              emulated, until_ ? "" : "~", length, filled, "########################", Bar - filled, "",
		              static_cast<int>(done * 100), static_cast<unsigned long long>(frames_.frames()), speed, left);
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
	EmuTime next_progress_ = Never;
	bool until_reached_ = false;
	bool shown_ = false;
};

// The video's temporary file, removed when the recording is interrupted.
char g_partial_video[4096];

extern "C" void OnInterrupt(int signal)
{
	if (g_partial_video[0] != '\0') {
		unlink(g_partial_video);
	}
	_exit(128 + signal);
}

int Record(const Options& options)
{
	const auto frame_log = frontends::OpenOutput(options.frame_log);
	const auto event_log_file = frontends::OpenOutput(options.event_log);
	const auto port_log_file = frontends::OpenOutput(options.port_log);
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
	std::unique_ptr<platform::VideoWriter> video;
	if (!options.video.empty()) {
		video = std::make_unique<platform::VideoWriter>(options.video, options.video_settings);
		const std::string partial = video->temporary_path().string();
		if (partial.size() < sizeof g_partial_video) {
			partial.copy(g_partial_video, partial.size());
			g_partial_video[partial.size()] = '\0';
		}
		std::signal(SIGINT, OnInterrupt);
		std::signal(SIGTERM, OnInterrupt);
	}
	AudioOutputs sound;
	for (platform::AudioSink* sink :
	     {static_cast<platform::AudioSink*>(wav.get()), static_cast<platform::AudioSink*>(video.get())}) {
		if (sink) {
			sound.Add(sink);
		}
	}

	for (const std::string& warning : frontends::DataFileWarnings(options.data)) {
		std::fprintf(stderr, "qolm-record: %s\n", warning.c_str());
	}
	platform::PcConfig config;
	config.current_directory = options.data;
	platform::Pc pc(config);
	RecordFrames frames(frame_log.get(), options.png_dir, options.png_at, video.get());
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
	std::optional<platform::PortLog> port_log;
	if (port_log_file) {
		port_log.emplace(*port_log_file);
		pc.SetPortObserver(&*port_log);
	}
	pc.vga().SetFrameSink(&frames);
	if (!sound.empty()) {
		pc.gf1().SetAudioSink(&sound);
	}
	if (until || isatty(STDERR_FILENO)) {
		pc.clock().Attach(&watch);
	}
	const frontends::RecordedRun run = frontends::RunRecorded(pc, options.keys);
	int code = run.code;
	std::string stopped;
	if (run.stopped && !watch.until_reached()) {
		stopped = *run.stopped;
		code = frontends::ExitStopped;
	}
	watch.ClearProgress();

	// Everything rendered so far reaches the outputs.
	pc.gf1().FlushAudio();
	frames.Finish();
	if (wav) {
		wav->Finish();
	}
	if (video) {
		video->Finish(pc.Now());
		g_partial_video[0] = '\0';
	}
	for (std::ofstream* stream : {frame_log.get(), event_log_file.get(), port_log_file.get()}) {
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
		std::fprintf(stderr, "qolm-record: %s\n%s", error.what(), Usage);
		return ExitUsage;
	}
	if (options.help) {
		std::fputs(Usage, stdout);
		return 0;
	}
	try {
		return Record(options);
	} catch (const std::exception& error) {
		std::fprintf(stderr, "qolm-record: %s\n", error.what());
		return ExitError;
	}
}
