#include "host/kit/interrupt_flag.h"

#include "host/output/output_file.h"
#include "platform/machine.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace frontends {
namespace {

volatile std::sig_atomic_t g_signal = 0;

void Say(const char* text)
{
	for (std::size_t left = std::strlen(text); left > 0;) {
		const ssize_t done = ::write(STDERR_FILENO, text, left);
		if (done <= 0) {
			return;
		}
		text += done;
		left -= static_cast<std::size_t>(done);
	}
}

// A signal this soon after the first is the same one sent twice, as timeout
// does (to the program and to its process group), not a second request.
constexpr std::int64_t EchoNanoseconds = 200'000'000;
std::atomic<std::int64_t> g_first_at{0};

std::int64_t MonotonicNanoseconds()
{
	timespec now{};
	::clock_gettime(CLOCK_MONOTONIC, &now);
	return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Only what is safe in a signal handler: a flag, the clock, unlink, write
// and _exit.
extern "C" void OnInterrupt(int signal)
{
	if (g_signal != 0) {
		if (MonotonicNanoseconds() - g_first_at.load() < EchoNanoseconds) {
			return;
		}
		host::RemoveUnfinishedOutputs();
		Say(program_invocation_short_name);
		Say(": interrupted again: the outputs not yet finished are removed\n");
		_exit(128 + signal);
	}
	g_first_at.store(MonotonicNanoseconds());
	g_signal = signal;
}

} // namespace

void CatchInterrupts()
{
	struct sigaction action {};
	action.sa_handler = OnInterrupt;
	sigemptyset(&action.sa_mask);
	// No SA_RESTART: a wait in a system call (a FIFO's open) ends.
	for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
		sigaction(signal, &action, nullptr);
	}
	std::signal(SIGPIPE, SIG_IGN);
}

bool Interrupted()
{
	return g_signal != 0;
}

const char* InterruptName()
{
	switch (g_signal) {
	case SIGINT:
		return "SIGINT";
	case SIGTERM:
		return "SIGTERM";
	case SIGHUP:
		return "SIGHUP";
	default:
		return "no signal";
	}
}

int InterruptedExitCode()
{
	return 128 + g_signal;
}

int FailureExitCode()
{
	return Interrupted() ? InterruptedExitCode() : 1;
}

int RunProgram(const std::string& program, const std::function<int()>& work)
{
	try {
		return work();
	} catch (const UsageError& error) {
		std::fprintf(stderr, "%s: %s (try %s --help)\n", program.c_str(), error.what(), program.c_str());
		return ExitUsage;
	} catch (const std::exception& error) {
		std::fprintf(stderr, "%s: %s\n", program.c_str(), error.what());
		// A signal may have ended the wait that failed (a FIFO's open).
		return FailureExitCode();
	}
}

void DescribeInterruptExits(CommandLine& line)
{
	line.ExitCode(128 + SIGINT, "interrupted by Ctrl+C (SIGINT); the outputs hold the run up to then");
	line.ExitCode(128 + SIGTERM, "interrupted by SIGTERM; likewise");
	line.ExitCode(128 + SIGHUP, "interrupted by SIGHUP; likewise (a second signal ends the program at once and "
	                            "removes what is unfinished)");
}

std::string InterruptedLine(platform::EmuTime at, const std::vector<std::string>& outputs)
{
	char seconds[32];
	std::snprintf(seconds, sizeof seconds, "%.3f", platform::ToSeconds(at));
	std::string line = std::string("interrupted by ") + InterruptName() + " at " + seconds + " s";
	if (outputs.empty()) {
		return line;
	}
	line += "; ";
	for (std::size_t i = 0; i < outputs.size(); ++i) {
		line += i == 0 ? "" : i + 1 == outputs.size() ? " and " : ", ";
		line += outputs[i];
	}
	return line + (outputs.size() == 1 ? " holds" : " hold") + " the run up to there";
}

void InterruptWatch::RunEvent(platform::EmuTime at)
{
	next_ = at + Period;
	if (Interrupted()) {
		next_ = Never;
		throw platform::MachineStop(std::string("interrupted by ") + InterruptName());
	}
}

} // namespace frontends
