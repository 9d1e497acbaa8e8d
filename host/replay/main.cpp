// qolm-replay: runs a text trace of hardware operations on a fresh emulated PC.

#include "host/kit/output_file.h"
#include "host/output/event_log.h"
#include "host/output/frame_log.h"
#include "host/output/port_log.h"
#include "host/output/wav_writer.h"
#include "host/replay/trace.h"
#include "platform/pc.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace {

constexpr int ExitError = 1;
constexpr int ExitUsage = 2;

constexpr const char* Usage = "usage: qolm-replay TRACE [--frame-log FILE] [--event-log FILE] [--port-log FILE]\n"
                              "                   [--audio FILE.wav]\n"
                              "Runs a trace of hardware operations (one per line, numbers in hex, '#' comments):\n"
                              "  out8 PORT VALUE | out16 PORT VALUE | in8 PORT (prints the value)\n"
                              "  store8|store16|store32 OFFSET VALUE (A000h window) | fill OFFSET COUNT VALUE\n"
                              "  mode MODE | dac INDEX R G B | retrace N | wait MILLISECONDS | png FILE\n";

struct Options {
	std::string trace;
	std::string frame_log;
	std::string event_log;
	std::string port_log;
	std::string audio;
};

std::optional<Options> ParseOptions(int argc, char** argv, std::string& error)
{
	Options options;
	for (int i = 1; i < argc; ++i) {
		const std::string arg = argv[i];
		std::string* target = nullptr;
		if (arg == "--frame-log") {
			target = &options.frame_log;
		} else if (arg == "--event-log") {
			target = &options.event_log;
		} else if (arg == "--port-log") {
			target = &options.port_log;
		} else if (arg == "--audio") {
			target = &options.audio;
		} else if (arg.size() > 1 && arg[0] == '-') {
			error = "unknown option " + arg;
			return std::nullopt;
		} else if (options.trace.empty()) {
			options.trace = arg;
			continue;
		} else {
			error = "only one trace file, not also \"" + arg + "\"";
			return std::nullopt;
		}
		if (i + 1 >= argc) {
			error = arg + " needs a file name";
			return std::nullopt;
		}
		*target = argv[++i];
	}
	if (options.trace.empty()) {
		error = "no trace file given";
		return std::nullopt;
	}
	return options;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
		std::fputs(Usage, stdout);
		return 0;
	}
	std::string usage_error;
	const std::optional<Options> options = ParseOptions(argc, argv, usage_error);
	if (!options) {
		std::fprintf(stderr, "qolm-replay: %s\n%s", usage_error.c_str(), Usage);
		return ExitUsage;
	}
	std::ifstream trace_file(options->trace, std::ios::binary);
	if (!trace_file) {
		std::fprintf(stderr, "qolm-replay: cannot read %s\n", options->trace.c_str());
		return ExitUsage;
	}
	std::ostringstream text;
	text << trace_file.rdbuf();

	std::vector<frontends::TraceOp> ops;
	try {
		ops = frontends::ParseTrace(text.str());
	} catch (const frontends::TraceError& error) {
		std::fprintf(stderr, "qolm-replay: %s:%d: %s\n", options->trace.c_str(), error.line, error.message.c_str());
		return ExitUsage;
	}

	try {
		const auto frame_log_file = frontends::OpenOutput(options->frame_log);
		const auto event_log_file = frontends::OpenOutput(options->event_log);
		const auto port_log_file = frontends::OpenOutput(options->port_log);
		std::unique_ptr<platform::WavWriter> wav;
		if (!options->audio.empty()) {
			wav = std::make_unique<platform::WavWriter>(options->audio);
		}
		platform::Pc pc;
		std::optional<platform::FrameLog> frame_log;
		std::optional<platform::EventLog> event_log;
		if (frame_log_file) {
			frame_log.emplace(*frame_log_file);
			pc.vga().SetFrameSink(&*frame_log);
		}
		if (event_log_file) {
			event_log.emplace(*event_log_file);
			pc.SetObserver(&*event_log);
		}
		std::optional<platform::PortLog> port_log;
		if (port_log_file) {
			port_log.emplace(*port_log_file);
			pc.SetPortObserver(&*port_log);
		}
		if (wav) {
			pc.gf1().SetAudioSink(wav.get());
		}
		int status = 0;
		try {
			frontends::RunTrace(pc, ops, std::cout);
		} catch (const frontends::TraceError& error) {
			std::fprintf(stderr, "qolm-replay: %s:%d: %s\n", options->trace.c_str(), error.line, error.message.c_str());
			status = ExitError;
		}
		std::cout.flush();
		if (frame_log) {
			frame_log->Flush();
		}
		pc.gf1().FlushAudio();
		if (wav) {
			wav->Finish();
		}
		return status;
	} catch (const std::exception& error) {
		std::fprintf(stderr, "qolm-replay: %s\n", error.what());
		return ExitError;
	}
}
