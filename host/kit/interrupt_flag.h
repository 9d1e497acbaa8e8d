#pragma once

#include "host/kit/command_line.h"
#include "platform/core/io_device.h"
#include "platform/core/time.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace frontends {

// From now on SIGINT, SIGTERM and SIGHUP only raise a flag, which the
// program reads where it is paced or loops, and ends there: its outputs
// finished up to that instant (or removed), one line saying which, and the
// exit code of the signal. A second signal (later than a fifth of a second:
// sooner it is the first sent twice, as timeout sends it) ends the program
// at once, with every output not yet finished removed. SIGPIPE is ignored, so a write into
// a pipe nobody reads fails with a reason instead of ending the program
// with its outputs half written.
void CatchInterrupts();

bool Interrupted();
// The signal that raised the flag ("SIGINT", "SIGTERM", "SIGHUP").
const char* InterruptName();
// 128 + the signal: 130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP.
int InterruptedExitCode();
// The exit code of a run that failed: 1, or the signal's when it came first
// (a wait for a FIFO's reader that the signal ended).
int FailureExitCode();

// Runs a program's work and turns what it throws into the shared exit
// codes: a UsageError into "PROGRAM: what (try PROGRAM --help)" and
// ExitUsage, any other exception into "PROGRAM: what" and ExitFailure.
int RunProgram(const std::string& program, const std::function<int()>& work);

// A program's main under RunProgram: `parse` reads the command line into
// Options (returning the exit code of --help and --version), `work` runs
// them.
template <typename Options>
int RunMain(const std::string& program, int argc, char** argv, std::optional<int> (*parse)(int, char**, Options&),
            int (*work)(const Options&))
{
	return RunProgram(program, [&] {
		Options options;
		if (const std::optional<int> done = parse(argc, argv, options)) {
			return *done;
		}
		return work(options);
	});
}

// The exit codes of an interrupted run, for --help.
void DescribeInterruptExits(CommandLine& line);

// The line a program prints when interrupted at emulated time `at`, after
// finishing the outputs named: "interrupted by SIGINT at 1.5 s; a.wav and
// f.log hold the run up to there" (without the program's name).
std::string InterruptedLine(platform::EmuTime at, const std::vector<std::string>& outputs);

// A timed device on the PC's clock that stops the machine (MachineStop)
// once the flag is raised, for runs that go as fast as the host computes.
class InterruptWatch : public platform::TimedDevice {
public:
	static constexpr platform::EmuTime Period = 10 * platform::PicosPerMilli;

	platform::EmuTime NextEventTime() const override { return next_; }
	void RunEvent(platform::EmuTime at) override;

private:
	platform::EmuTime next_ = 0;
};

} // namespace frontends
