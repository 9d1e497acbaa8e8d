// The web page's program: the show on the emulated PC, drawn on the page's
// canvas and played through Web Audio in real time; or, with --record, run
// in emulated time as fast as the browser computes it, with scripted keys,
// its frame log written into the page (the page's ?record&keys=..&until=..).

#include "driver/show.h"
#include "host/kit/command_line.h"
#include "host/kit/key_list.h"
#include "host/kit/recorded_run.h"
#include "host/output/frame_log.h"
#include "host/output/terminal_copy.h"
#include "host/web/canvas_frames.h"
#include "host/web/page_audio.h"
#include "host/web/page_bridge.h"
#include "host/web/page_pacer.h"
#include "platform/pc.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using platform::EmuTime;

// Where the page's file package puts the data files.
constexpr const char* DataFolder = "/data";
constexpr const char* Program = "qolm";

struct Options {
	bool record = false;
	std::vector<frontends::ScriptedKey> keys;
	std::optional<EmuTime> until;
};

// The page's settings (from its address: ?record&keys=..&until=..), read as
// the native programs read their command lines; the exit code of --help and
// --version when given.
std::optional<int> ParseOptions(int argc, char** argv, Options& options)
{
	options.keys = frontends::ParseKeyList("y@0");
	frontends::CommandLine line(Program, "[options]",
	                            "Plays the show on the page in real time, or records it in emulated time.");
	line.Flag("--record",
	          "run in emulated time as fast as the browser computes it and write the frame log "
	          "into the page",
	          [&] { options.record = true; });
	line.Value("--keys", "LIST", "with --record, the keys pressed, as qolm-record takes them (default: y@0)",
	           [&](const std::string& value) { options.keys = frontends::ParseKeyList(value, "--keys"); });
	line.Value("--until", "SECONDS", "with --record, stop at this emulated time", [&](const std::string& value) {
		options.until = platform::FromSeconds(frontends::ParseSeconds(value, "--until"));
	});
	if (const std::optional<int> done = line.Parse(argc, argv)) {
		return done;
	}
	return std::nullopt;
}

platform::PcConfig PageConfig()
{
	platform::PcConfig config;
	config.current_directory = DataFolder;
	return config;
}

// The frame log, one JSON line a frame, as qolm-record --frame-log writes it.
class FrameLogText : public platform::FrameSink {
public:
	void OnFrame(const platform::Frame& frame) override { text += host::FrameLogLine(frame) + '\n'; }
	std::string text;
};

// Stops the run at the --until instant.
class StopAt : public platform::TimedDevice {
public:
	explicit StopAt(EmuTime at) : at_(at) {}
	EmuTime NextEventTime() const override { return at_; }
	void RunEvent(EmuTime) override
	{
		at_ = Never;
		reached = true;
		throw platform::MachineStop("the time limit of until is reached");
	}
	bool reached = false;

private:
	EmuTime at_;
};

int Record(const Options& options)
{
	platform::Pc pc(PageConfig());
	host::TerminalCopy terminal(pc);
	FrameLogText log;
	pc.vga().SetFrameSink(&log);
	std::optional<StopAt> stop;
	if (options.until) {
		stop.emplace(*options.until);
		pc.clock().Attach(&*stop);
	}
	const frontends::RecordedRun run = frontends::RunRecorded(pc, options.keys);
	int code = run.code;
	if (run.stopped && (!stop || !stop->reached)) {
		std::fprintf(stderr, "qolm: stopped: %s\n", run.stopped->c_str());
		code = frontends::ExitStopped;
	}
	qolm_record_done(log.text.c_str(), code);
	return code;
}

// Time the PC runs on after the program's exit, so that frames with the
// goodbye under the cursor reach the page before the machine stops.
constexpr EmuTime GoodbyeShown = platform::PicosPerSecond / 10;

int Play()
{
	platform::Pc pc(PageConfig());
	host::TerminalCopy terminal(pc);
	web::CanvasFrames frames;
	web::PageAudio audio;
	web::PagePacer pacer(pc.keyboard(), frames, audio);
	pc.vga().SetFrameSink(&frames);
	pc.gf1().SetAudioSink(&audio);
	pc.keyboard().SetLive(true);
	pc.clock().Attach(&pacer);
	try {
		auto show = std::make_unique<driver::Show>(pc);
		show->Run();
	} catch (const platform::ProgramExit&) {
		// What the program left on the screen stays on the page, and the
		// machine stops: nothing runs until the viewer plays again.
		pc.AdvanceBy(GoodbyeShown);
		frames.Show();
		audio.Flush();
		qolm_show_ended();
	}
	return 0;
}

} // namespace

int main(int argc, char** argv)
{
	Options options;
	try {
		if (const std::optional<int> done = ParseOptions(argc, argv, options)) {
			qolm_record_done("", *done);
			return *done;
		}
		return options.record ? Record(options) : Play();
	} catch (const frontends::UsageError& error) {
		std::fprintf(stderr, "%s: %s\n", Program, error.what());
		qolm_record_done("", frontends::ExitUsage);
		return frontends::ExitUsage;
	} catch (const std::exception& error) {
		std::fprintf(stderr, "%s: %s\n", Program, error.what());
		qolm_record_done("", frontends::ExitFailure);
		return frontends::ExitFailure;
	}
}
