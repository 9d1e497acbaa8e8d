// qolm-record: the show headless, in emulated time, as fast as the host
// computes it, with scripted keys and frame, event, picture and sound output.

#include "host/kit/command_line.h"
#include "host/kit/data_folder.h"
#include "host/kit/interrupt_flag.h"
#include "host/kit/key_list.h"
#include "host/kit/recorded_run.h"
#include "host/kit/run_outputs.h"
#include "host/kit/status_line.h"
#include "host/output/json_lines.h"
#include "host/output/png_writer.h"
#include "host/output/video_writer.h"
#include "platform/pc.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::EmuTime;

constexpr const char* Program = "qolm-record";

// The length of a recording of the whole show with the default keys (the
// exit comes at 725.9 s), for the progress bar.
constexpr EmuTime ExpectedShowLength = 727 * platform::PicosPerSecond;

// `ParseOptions()` fills this in and `Record()` only reads it. After parsing, `png_dir` and
// `png_at` are either both given or both empty, and an empty `video` means that no video is made.
struct Options {
	fs::path data;
	std::vector<frontends::ScriptedKey> keys;
	std::optional<double> until;
	frontends::OutputFiles files;
	std::string png_dir;
	std::vector<double> png_at;
	std::string video;
	host::VideoSettings video_settings;
};

// Whole decimal number from `low` to `high`.
int ParseWhole(std::string_view text, int low, int high, const std::string& what)
{
	int value = 0;
	// Parsing stops at the first character that is not a digit, so "18x" gives 18 with `end` at
	// the x and is refused because the text was not used up. A number too large for an int comes
	// back as an error, and a negative one is left to the range check.
	const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
	if (text.empty() || error != std::errc{} || end != text.data() + text.size() || value < low || value > high) {
		throw frontends::UsageError(what + " \"" + std::string(text) + "\" is not a whole number from " +
		                            std::to_string(low) + " to " + std::to_string(high));
	}
	return value;
}

// WxH, both even (the colour planes are halved), at least 16 and at most 8192.
void ParseSize(const std::string& text, host::VideoSettings& settings)
{
	// The text is split at the first x. In "1440x1080x2" the height is then "1080x2", which
	// `ParseWhole()` refuses.
	const std::size_t x = text.find('x');
	if (x == std::string::npos) {
		throw frontends::UsageError("--size \"" + text + "\" is not WIDTHxHEIGHT (such as 1440x1080)");
	}
	settings.width = ParseWhole(std::string_view(text).substr(0, x), 16, 8192, "--size width");
	settings.height = ParseWhole(std::string_view(text).substr(x + 1), 16, 8192, "--size height");
	if (settings.width % 2 != 0 || settings.height % 2 != 0) {
		throw frontends::UsageError("--size " + text + ": width and height must be even");
	}
}

// The options, or the exit code of --help and --version.
std::optional<int> ParseOptions(int argc, char** argv, Options& options)
{
	// The default is set before parsing, so that --keys replaces the whole list and does not add
	// to it.
	options.keys = frontends::ParseKeyList("y@0");
	bool have_data = false;
	// The settings alone cannot tell whether an option was given: --size 1440x1080 leaves them at
	// their defaults. The flag lets the check below still ask for --video.
	bool have_video_setting = false;
	frontends::CommandLine line(Program, "[options]",
	                            "Runs the show headless in emulated time, as fast as the host computes it, "
	                            "and records what it shows and plays.");
	line.Value("--data", "DIR",
	           "folder that stands for the show's current directory (default: the current directory if it "
	           "holds the data files, else the data folder installed with this program)",
	           [&](const std::string& value) {
		           options.data = value;
		           have_data = true;
	           });
	line.Value("--keys", "LIST",
	           std::string("keys as KEY@SECONDS or KEY@SECONDS/HOLD, comma-separated; KEY is one printable "
	                       "character or ") +
	               frontends::KeyNames + "; released after 0.1 s or HOLD seconds (default: y@0)",
	           [&](const std::string& value) { options.keys = frontends::ParseKeyList(value, "--keys"); });
	line.Value("--until", "SECONDS", "stop at this emulated time",
	           [&](const std::string& value) { options.until = frontends::ParseSeconds(value, "--until"); });
	frontends::AddOutputOptions(line, options.files);
	line.Value("--png", "DIR",
	           "with --png-at T1,T2,...: for each time, the last frame formed at or before it, "
	           "as DIR/frame-T.png",
	           [&](const std::string& value) { options.png_dir = value; });
	line.Value("--png-at", "TIMES", "the times of --png, in seconds, comma-separated",
	           [&](const std::string& value) { options.png_at = frontends::ParseSecondsList(value, "--png-at time"); });
	line.Value("--video", "FILE.mp4",
	           "pictures and sound as H.264 and AAC, each frame for its own duration, scaled to 4:3 with sharp "
	           "pixels; the file gets its name once it is complete",
	           [&](const std::string& value) { options.video = value; });
	line.Value("--size", "WxH", "the video's size, even numbers (default: 1440x1080)", [&](const std::string& value) {
		ParseSize(value, options.video_settings);
		have_video_setting = true;
	});
	line.Value("--crf", "N", "the video's quality, 0 (lossless) to 51 (default: 18)", [&](const std::string& value) {
		options.video_settings.crf = ParseWhole(value, 0, 51, "--crf");
		have_video_setting = true;
	});
	line.Note("The recording goes on for a second after the show ends, on its last screen. On a terminal a "
	          "progress line shows the emulated time done, the speed and the time left; at the end one line "
	          "says what was written and how fast.");
	line.ExitCode(frontends::ExitStopped, "the show waits for a key that no scripted key will answer");
	frontends::DescribeInterruptExits(line);
	if (const std::optional<int> done = line.Parse(argc, argv)) {
		return done;
	}
	// The two differ exactly when one is given without the other. Such checks wait until the whole
	// line is parsed, since the options may come in either order.
	if (options.png_dir.empty() != options.png_at.empty()) {
		throw frontends::UsageError("--png DIR and --png-at T1,T2,... go together");
	}
	if (have_video_setting && options.video.empty()) {
		throw frontends::UsageError("--size and --crf go with --video FILE.mp4");
	}
	if (have_data) {
		// With an error code the test does not throw, so a folder that is missing or cannot be
		// examined ends in the usage error.
		std::error_code error;
		if (!fs::is_directory(options.data, error)) {
			throw frontends::UsageError("--data: no folder " + options.data.string());
		}
	} else {
		options.data = frontends::DefaultDataFolder();
	}
	return std::nullopt;
}

// Names a picture by the shortest decimal text that reads back as the same double: 12.5 gives
// "frame-12.5.png" and 12.0 gives "frame-12.png". Different times therefore get different names,
// while a time listed twice names the same file twice.
std::string TimeName(double seconds)
{
	char text[32];
	const auto result = std::to_chars(text, text + sizeof text, seconds);
	// `to_chars` writes no terminating zero, so the length comes from `result.ptr`.
	return "frame-" + std::string(text, result.ptr) + ".png";
}

// The pictures asked for.
class RecordFrames : public platform::FrameSink {
public:
	RecordFrames(const fs::path& png_dir, const std::vector<double>& png_at)
	{
		for (const double t : png_at) {
			shots_.push_back(Shot{platform::FromSeconds(t), png_dir / TimeName(t)});
		}
		// `OnFrame()` and `Finish()` walk the shots with one index that only moves forward, which
		// needs them in order of time, however they were listed.
		std::stable_sort(shots_.begin(), shots_.end(), [](const Shot& a, const Shot& b) { return a.at < b.at; });
	}

	// Shots that have come due are written from the held frame before the new one replaces it.
	// With a shot at 2.0 s and frames at 1.99 s and 2.01 s, the second frame causes the first to
	// be written. A frame at exactly 2.0 s is held instead and serves the shot later.
	void OnFrame(const platform::Frame& frame) override
	{
		// A frame after a shot's time means the held one was the last at or before it.
		while (next_shot_ < shots_.size() && frame.time > shots_[next_shot_].at) {
			WriteShot();
		}
		// Only a new picture needs copying: the PNG is made of its pixels.
		if (next_shot_ < shots_.size() && (frame.picture == 0 || frame.picture != held_.picture)) {
			// Frames numbered 0 are copied each time, as that number is not taken as proof of an
			// unchanged picture. Once no shot is left, nothing is copied at all.
			held_ = frame;
			have_held_ = true;
		}
	}

	// At the end of the run: the last frame stands for every remaining time
	// up to `until` (an interrupted run records nothing beyond its end).
	void Finish(EmuTime until)
	{
		while (next_shot_ < shots_.size() && shots_[next_shot_].at <= until) {
			WriteShot();
		}
	}

	std::size_t pictures_written() const { return pictures_written_; }

private:
	struct Shot {
		EmuTime at;
		fs::path file;
	};

	void WriteShot()
	{
		// The index moves on before anything can return, so a shot without a frame is passed too
		// and the callers' loops end. From here on `next_shot_` is the shot after this one, which
		// is what the message below tests.
		const Shot& shot = shots_[next_shot_++];
		if (!have_held_) {
			// Several times can lie before the first frame; a single warning speaks for all of
			// them.
			if (!warned_) {
				std::fprintf(stderr, "qolm-record: no frame formed by %s s; no picture written for it%s\n",
				             host::FormatSeconds(shot.at).c_str(),
				             next_shot_ < shots_.size() ? " (nor for later times without a frame)" : "");
				warned_ = true;
			}
			return;
		}
		host::WritePng(shot.file, held_);
		++pictures_written_;
	}

	std::vector<Shot> shots_;
	// Shots before this index are dealt with, whether or not a picture was written.
	std::size_t next_shot_ = 0;
	platform::Frame held_;
	bool have_held_ = false;
	bool warned_ = false;
	std::size_t pictures_written_ = 0;
};

// A timed device on the PC's clock that stops the run at --until and, on a
// terminal, shows the progress on the status line.
class RunWatch : public platform::TimedDevice {
public:
	// Counted in emulated time: at 5 times real time the line is redrawn about 20 times a host
	// second.
	static constexpr EmuTime ProgressStep = platform::PicosPerSecond / 4;

	RunWatch(std::optional<EmuTime> until, const platform::Vga& vga)
	    : until_(until), vga_(vga), started_(std::chrono::steady_clock::now())
	{
		// Without a status line the progress time stays at `Never`, so `RunEvent()` does not draw
		// and `NextEventTime()` depends on the limit alone.
		next_progress_ = status_.shown() ? ProgressStep : Never;
	}

	bool until_reached() const { return until_reached_; }
	// When this is false, `Record()` leaves the device off the clock.
	bool needed() const { return until_ || status_.shown(); }
	// Host seconds since the run started.
	double HostSeconds() const
	{
		return std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
	}

	// The earlier of the two times, where `Never` stands for one that is not wanted. With a limit
	// of 0.6 s and progress shown, the events fall at 0.25, 0.5 and 0.6 s.
	EmuTime NextEventTime() const override { return std::min(until_.value_or(Never), next_progress_); }

	void RunEvent(EmuTime at) override
	{
		// The two cases are tested separately because both can be due at once: with a limit of 0.5
		// s the progress is drawn and then the run is stopped.
		if (at >= next_progress_) {
			next_progress_ += ProgressStep;
			ShowProgress(at);
		}
		if (until_ && at >= *until_) {
			// Set before the throw: `Record()` asks for it afterwards to tell this wanted stop
			// from one the machine made by itself.
			until_reached_ = true;
			next_progress_ = Never;
			throw platform::MachineStop("the time limit of --until is reached");
		}
	}

	void ClearProgress() { status_.Clear(); }

private:
	// Emulated time done of the expected length (--until, else the show's),
	// the speed, and the host time left at that speed.
	void ShowProgress(EmuTime at)
	{
		const double host = HostSeconds();
		const double emulated = platform::ToSeconds(at);
		const double length = platform::ToSeconds(until_.value_or(ExpectedShowLength));
		// For example, 30 s emulated in 6 s of host time with a limit of 60 s: the speed is 5,
		// half is done, 12 of the 24 marks are filled, and (60 - 30) / 5 leaves "0:06 left".
		const double speed = host > 0 ? emulated / host : 0.0;
		// The expected length is only an estimate, so a longer run is held at 1; otherwise
		// `filled` would exceed the bar. A length of zero counts as done, which avoids dividing by
		// it.
		const double done = length > 0 ? std::min(1.0, emulated / length) : 1.0;
		constexpr int Bar = 24;
		const int filled = static_cast<int>(done * Bar);
		char left[32] = "";
		// Without a speed, or past the expected length, there is nothing to estimate, and `left`
		// stays empty.
		if (speed > 0 && emulated < length) {
			const auto seconds = static_cast<long>((length - emulated) / speed + 0.5);
			std::snprintf(left, sizeof left, "  %ld:%02ld left", seconds / 60, seconds % 60);
		}
		char line[160];
		// The precision cuts the row of marks to `filled`, and the width of the empty string pads
		// the rest with spaces, so the bar keeps its size. The "~" marks a length that is
		// estimated and not set by --until.
		std::snprintf(line, sizeof line, "%7.1f of %s%.0f s [%.*s%*s] %3d%%  %7llu frames  %5.1fx real time%s",
		              emulated, until_ ? "" : "~", length, filled, "########################", Bar - filled, "",
		              static_cast<int>(done * 100), static_cast<unsigned long long>(vga_.FramesScanned()), speed, left);
		status_.Draw(line);
	}

	std::optional<EmuTime> until_;
	const platform::Vga& vga_;
	std::chrono::steady_clock::time_point started_;
	frontends::StatusLine status_;
	EmuTime next_progress_ = Never;
	bool until_reached_ = false;
};

int Record(const Options& options)
{
	frontends::AddDataFilesToRunInputs(options.data);
	frontends::RunOutputs outputs(options.files);
	if (!options.png_dir.empty()) {
		std::error_code error;
		fs::create_directories(options.png_dir, error);
		// The folder itself decides, not the result of creating it: one that already exists is
		// fine. `error` only supplies the reason for the message.
		if (!fs::is_directory(options.png_dir)) {
			throw std::runtime_error("cannot create the folder " + options.png_dir + ": " + error.message());
		}
	}
	std::unique_ptr<host::VideoWriter> video;
	if (!options.video.empty()) {
		// Opened before the machine starts, so an encoder or file that cannot be opened ends the
		// program before any time is spent on the run.
		video = std::make_unique<host::VideoWriter>(options.video, options.video_settings);
	}

	for (const std::string& warning : frontends::DataFileWarnings(options.data)) {
		std::fprintf(stderr, "%s: %s\n", Program, warning.c_str());
	}
	platform::PcConfig config;
	config.current_directory = options.data;
	platform::Pc pc(config);
	RecordFrames frames(options.png_dir, options.png_at);
	if (!options.png_at.empty()) {
		outputs.AddFrameSink(&frames);
	}
	if (video) {
		outputs.AddFrameSink(video.get());
		outputs.AddAudioSink(video.get());
	}
	outputs.Attach(pc);
	// Pictures nobody takes are not formed.
	pc.vga().SetFormsPictures(!options.files.frame_log.empty() || !options.png_at.empty() || video);
	std::optional<EmuTime> until;
	if (options.until) {
		until = platform::FromSeconds(*options.until);
	}
	RunWatch watch(until, pc.vga());
	if (watch.needed()) {
		pc.clock().Attach(&watch);
	}
	frontends::InterruptWatch interrupt_watch;
	pc.clock().Attach(&interrupt_watch);
	const frontends::RecordedRun run = frontends::RunRecorded(pc, options.keys);
	int code = run.code;
	std::string stopped;
	// An interrupt takes precedence over any other ending. A stop by --until is a normal end and
	// keeps the run's own code; any other stop is reported with its reason.
	if (frontends::Interrupted()) {
		code = frontends::InterruptedExitCode();
	} else if (run.stopped && !watch.until_reached()) {
		stopped = *run.stopped;
		code = frontends::ExitStopped;
	}
	// The progress line has to go before other messages are printed on the same terminal.
	watch.ClearProgress();

	// Everything rendered so far reaches the outputs.
	outputs.Finish(pc);
	// This follows `outputs.Finish()`, which can still deliver frames. After a normal end, `Never`
	// gives each remaining time the last frame, even times beyond --until; after an interrupt at 5
	// s, a shot at 8 s is left out.
	frames.Finish(frontends::Interrupted() ? pc.Now() : platform::TimedDevice::Never);
	if (video) {
		// Also after `outputs.Finish()`, as the writer takes nothing more once it has been ended.
		// The last picture and the sound are made to end at the machine's present time.
		video->Finish(pc.Now());
	}
	if (!stopped.empty()) {
		std::fprintf(stderr, "%s: stopped at %s s: %s\n", Program, host::FormatSeconds(pc.Now()).c_str(),
		             stopped.c_str());
	}
	// The list for the closing line is gathered only now, when finishing has succeeded; a failure
	// above throws and claims nothing as written.
	std::vector<std::string> written = outputs.names();
	if (frames.pictures_written() > 0) {
		written.push_back(std::to_string(frames.pictures_written()) + " PNG frame" +
		                  (frames.pictures_written() == 1 ? "" : "s") + " in " + options.png_dir);
	}
	if (video) {
		written.push_back(options.video);
	}
	if (frontends::Interrupted()) {
		std::fprintf(stderr, "%s: %s\n", Program, frontends::InterruptedLine(pc.Now(), written).c_str());
	} else {
		std::printf(
		    "%s: %s\n", Program,
		    frontends::ClosingLine(written, "the show", platform::ToSeconds(pc.Now()), watch.HostSeconds()).c_str());
	}
	return code;
}

} // namespace

int main(int argc, char** argv)
{
	// Comes first, so that an interrupt during start-up is covered as well.
	frontends::CatchInterrupts();
	return frontends::RunMain(Program, argc, argv, ParseOptions, Record);
}
