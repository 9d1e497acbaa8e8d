// qolm-replay: runs a text trace of hardware operations on a fresh emulated PC.

#include "host/kit/command_line.h"
#include "host/kit/run_outputs.h"
#include "host/replay/trace.h"
#include "platform/pc.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace {

constexpr const char* Program = "qolm-replay";

struct Options {
	std::string trace;
	frontends::OutputFiles files;
};

// The options, or the exit code of --help and --version.
std::optional<int> ParseOptions(int argc, char** argv, Options& options)
{
	frontends::CommandLine line(Program, "[options] TRACE",
	                            "Runs a trace of hardware operations on a fresh emulated PC.");
	frontends::AddOutputOptions(line, options.files);
	line.Operands([&options](const std::string& value) {
		if (!options.trace.empty()) {
			throw frontends::UsageError("only one trace file, not also \"" + value + "\"");
		}
		options.trace = value;
	});
	line.Note("A trace holds one operation per line, numbers in hex, '#' for comments:\n"
	          "  out8 PORT VALUE | out16 PORT VALUE | in8 PORT (prints the value)\n"
	          "  store8|store16|store32 OFFSET VALUE (A000h window) | fill OFFSET COUNT VALUE\n"
	          "  mode MODE | dac INDEX R G B | retrace N | wait MILLISECONDS | png FILE");
	line.Note("A trace that cannot be read, or an operation in it that is wrong or fails, ends the run with exit "
	          "code 1 and one line naming the file and line.");
	if (const std::optional<int> done = line.Parse(argc, argv)) {
		return done;
	}
	if (options.trace.empty()) {
		throw frontends::UsageError("no trace file given");
	}
	return std::nullopt;
}

// An error in the trace: its file and line, and what is wrong.
std::runtime_error InTrace(const std::string& trace, const frontends::TraceError& error)
{
	return std::runtime_error(trace + ":" + std::to_string(error.line) + ": " + error.message);
}

int Replay(const Options& options)
{
	std::ifstream trace_file(options.trace, std::ios::binary);
	if (!trace_file) {
		throw std::runtime_error("cannot read " + options.trace + ": " + std::strerror(errno));
	}
	std::ostringstream text;
	text << trace_file.rdbuf();

	std::vector<frontends::TraceOp> ops;
	try {
		ops = frontends::ParseTrace(text.str());
	} catch (const frontends::TraceError& error) {
		throw InTrace(options.trace, error);
	}

	frontends::RunOutputs outputs(options.files);
	platform::Pc pc;
	outputs.Attach(pc);
	std::optional<frontends::TraceError> failed;
	try {
		frontends::RunTrace(pc, ops, std::cout);
	} catch (const frontends::TraceError& error) {
		failed = error;
	}
	std::cout.flush();
	outputs.Finish(pc);
	if (failed) {
		throw InTrace(options.trace, *failed);
	}
	return frontends::ExitSuccess;
}

} // namespace

int main(int argc, char** argv)
{
	return frontends::RunProgram(Program, [&] {
		Options options;
		if (const std::optional<int> done = ParseOptions(argc, argv, options)) {
			return *done;
		}
		return Replay(options);
	});
}
