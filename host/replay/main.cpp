// qolm-replay: runs a text trace of hardware operations on a fresh emulated PC.

#include "host/kit/command_line.h"
#include "host/kit/interrupt_flag.h"
#include "host/kit/run_outputs.h"
#include "host/replay/trace.h"
#include "platform/pc.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

namespace {

constexpr const char* Program = "qolm-replay";

// `trace` stays empty until an operand names the file; both checks in `ParseOptions()` rely on
// that.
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
		// A name already stored means that this is a second operand.
		if (!options.trace.empty()) {
			throw frontends::UsageError("only one trace file, not also \"" + value + "\"");
		}
		options.trace = value;
	});
	line.Note("A trace holds one operation per line, numbers in hex, '#' for comments:\n"
	          "  out8 PORT VALUE | out16 PORT VALUE | in8 PORT (prints the value)\n"
	          "  store8|store16|store32 OFFSET VALUE (A000h window) | fill OFFSET COUNT VALUE\n"
	          "  mode MODE | dac INDEX R G B | retrace N | wait MILLISECONDS | png FILE");
	line.Note("Bounds: " + frontends::TraceBoundsText() + ".");
	line.Note("A trace that cannot be read, a line beyond the bounds, or an operation that is wrong or fails ends the "
	          "run with exit code 1 and one line naming the file and line; the outputs are then removed.");
	if (const std::optional<int> done = line.Parse(argc, argv)) {
		return done;
	}
	// An operand that is an empty string also ends up here, as it leaves `trace` empty.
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
	// Opened before `outputs` is made, so a trace that cannot be opened fails before there are any
	// outputs to remove.
	std::ifstream trace = frontends::OpenTrace(options.trace);
	host::AddRunInput(options.trace, "the trace");
	frontends::RunOutputs outputs(options.files);
	platform::Pc pc;
	outputs.Attach(pc);
	frontends::InterruptWatch interrupt_watch;
	pc.clock().Attach(&interrupt_watch);
	try {
		// Values read by in8 go to the standard output while the trace runs.
		frontends::ReplayTrace(pc, trace, std::cout);
	} catch (const frontends::TraceError& error) {
		// The outputs are removed as they go out of scope.
		throw InTrace(options.trace, error);
	} catch (const platform::MachineStop&) {
		// Interrupted: what was written so far is finished below.
	}
	// Output may still sit in the buffer, where a failed write has not shown yet. Flushing first
	// makes the test below see it, and the throw then comes before the outputs are finished.
	std::cout.flush();
	if (!std::cout) {
		throw std::runtime_error("cannot write the standard output");
	}
	outputs.Finish(pc);
	// An interrupted run reaches this point like a complete one, with its outputs finished; only
	// the message and the exit code differ.
	if (frontends::Interrupted()) {
		std::fprintf(stderr, "%s: %s\n", Program, frontends::InterruptedLine(pc.Now(), outputs.names()).c_str());
		return frontends::InterruptedExitCode();
	}
	return frontends::ExitSuccess;
}

} // namespace

int main(int argc, char** argv)
{
	frontends::CatchInterrupts();
	return frontends::RunMain(Program, argc, argv, ParseOptions, Replay);
}
