#pragma once

#include "platform/pc.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace frontends {

// A text trace of hardware operations, one per line, numbers in hex, '#'
// starting a comment:
//   out8 PORT VALUE      out16 PORT VALUE     in8 PORT (prints the value)
//   store8 OFFSET VALUE  store16 ...          store32 ...   (A000h window)
//   fill OFFSET COUNT VALUE (byte stores)     mode MODE (BIOS mode set)
//   dac INDEX R G B (through 3C8h/3C9h)       retrace N (ends of N vertical
//   retraces, polling 3DAh)                   png FILE (the last frame)
//   wait N (N milliseconds of emulated time, at most MaxWaitMilliseconds)
enum class TraceOpKind { Out8, Out16, In8, Store8, Store16, Store32, Fill, Mode, Dac, Retrace, Png, Wait };

struct TraceOp {
	TraceOpKind kind;
	int line = 0;
	std::array<std::uint32_t, 4> args{};
	std::string file; // png
};

// A malformed trace line, or an operation that cannot complete.
struct TraceError : std::runtime_error {
	TraceError(int line_number, const std::string& text)
	    : std::runtime_error("line " + std::to_string(line_number) + ": " + text), line(line_number), message(text)
	{
	}
	int line;
	std::string message;
};

// The bounds of a trace: what one line may hold, how long one wait may be,
// and how much emulated time the whole trace may take (its retraces and
// waits), so that no input can take unbounded memory, time or output.
inline constexpr std::size_t MaxTraceLineBytes = 4096;
inline constexpr std::uint32_t MaxWaitMilliseconds = 10 * 60 * 1000;
inline constexpr platform::EmuTime MaxTraceTime = 30 * 60 * platform::PicosPerSecond;

// The bounds above in words, for --help.
std::string TraceBoundsText();

// One line of a trace (without its newline): the operation, or none for a
// blank or comment line. Throws TraceError when it is malformed.
std::optional<TraceOp> ParseTraceLine(std::string_view line, int line_number);

// Parses the whole trace; throws TraceError for the first bad line.
std::vector<TraceOp> ParseTrace(std::string_view text);

// Runs the operations on the PC in order; in8 prints its value (two hex
// digits) on a line of `out`. Throws TraceError when an operation cannot
// complete (no retrace, no frame for png, a file that cannot be written,
// time beyond MaxTraceTime).
void RunTrace(platform::Pc& pc, const std::vector<TraceOp>& ops, std::ostream& out);

// Opens a trace file: a regular file or a FIFO, never a folder or a device.
// Throws std::runtime_error saying why it cannot be read.
std::ifstream OpenTrace(const std::filesystem::path& path);

// Reads a trace line by line and runs each operation before the next line
// is read, so memory stays bounded whatever the input. Throws TraceError
// for a line longer than MaxTraceLineBytes, as ParseTraceLine and RunTrace
// do, and when the input cannot be read; throws platform::MachineStop when
// the program is interrupted (CatchInterrupts).
void ReplayTrace(platform::Pc& pc, std::istream& in, std::ostream& out);

} // namespace frontends
