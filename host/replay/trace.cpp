/*
 * Turns lines of text into operations and performs them on an emulated PC. ParseTraceLine cuts a
 * line into words, looks the first up in a syntax table and checks the operands against it; RunOp
 * then acts on the PC's ports, video memory or clock. ParseTrace and RunTrace work in two passes,
 * so a malformed line is found before anything runs. ReplayTrace parses and runs one line at a
 * time, so whatever stands ahead of a bad line has already taken effect.
 */
#include "host/replay/trace.h"

#include "host/kit/interrupt_flag.h"
#include "host/output/png_writer.h"
#include "platform/vga/vga_ports.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace frontends {
namespace {

// `limits` and `names` run in parallel, and the length of `limits` is the operand count a line
// must match. A row can have at most four operands, the size of TraceOp::args.
struct OpSpec {
	std::string_view name;
	TraceOpKind kind;
	std::initializer_list<std::uint32_t> limits; // largest value of each operand
	std::initializer_list<std::string_view> names;
};

// The limits keep the narrowing casts in RunOp lossless. A fill count may reach 10000h, one more
// than the largest offset, so that one line can cover all 64 KiB. png has no row because its
// operand is not a number.
const OpSpec Ops[] = {
    {"out8", TraceOpKind::Out8, {0xFFFF, 0xFF}, {"port", "value"}},
    {"out16", TraceOpKind::Out16, {0xFFFF, 0xFFFF}, {"port", "value"}},
    {"in8", TraceOpKind::In8, {0xFFFF}, {"port"}},
    {"store8", TraceOpKind::Store8, {0xFFFF, 0xFF}, {"offset", "value"}},
    {"store16", TraceOpKind::Store16, {0xFFFF, 0xFFFF}, {"offset", "value"}},
    {"store32", TraceOpKind::Store32, {0xFFFF, 0xFFFFFFFF}, {"offset", "value"}},
    {"fill", TraceOpKind::Fill, {0xFFFF, 0x10000, 0xFF}, {"offset", "count", "value"}},
    {"mode", TraceOpKind::Mode, {0xFF}, {"mode"}},
    {"dac", TraceOpKind::Dac, {0xFF, 0xFF, 0xFF, 0xFF}, {"index", "red", "green", "blue"}},
    {"retrace", TraceOpKind::Retrace, {0xFFFF}, {"count"}},
    {"wait", TraceOpKind::Wait, {MaxWaitMilliseconds}, {"milliseconds"}},
};

// A display that shows no retrace within this long has none to show.
constexpr platform::EmuTime RetraceTimeout = platform::PicosPerSecond;

// The words are views into `line` and last only as long as its storage. Carriage return counts as
// a blank, so lines ending in CR LF parse like those ending in LF.
std::vector<std::string_view> Words(std::string_view line)
{
	std::vector<std::string_view> words;
	std::size_t pos = 0;
	while (pos < line.size()) {
		pos = line.find_first_not_of(" \t\r", pos);
		if (pos == std::string_view::npos) {
			break;
		}
		// The last word has no blank after it; the search then gives npos, which min cuts to the
		// line's end.
		const std::size_t end = std::min(line.find_first_of(" \t\r", pos), line.size());
		words.push_back(line.substr(pos, end - pos));
		pos = end;
	}
	return words;
}

// Reads into 64 bits so that 100000000 is compared with the limit instead of wrapping to 0. A lone
// "0x" keeps its prefix, stops at the x and is refused as not hex.
std::uint32_t ParseHex(std::string_view word, std::uint32_t limit, std::string_view what, int line)
{
	std::string_view digits = word;
	if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
		digits.remove_prefix(2);
	}
	std::uint64_t value = 0;
	const char* end = digits.data() + digits.size();
	const auto [ptr, error] = std::from_chars(digits.data(), end, value, 16);
	// On overflow from_chars still moves ptr past all the digits, so a hex number too long for 64
	// bits passes here and is reported as out of range below.
	if (digits.empty() || ptr != end || (error != std::errc{} && error != std::errc::result_out_of_range)) {
		throw TraceError(line, std::string(what) + " \"" + std::string(word) + "\" is not a hex number");
	}
	// The error has to be tested too: from_chars leaves value at 0 when it overflows.
	if (error == std::errc::result_out_of_range || value > limit) {
		char max[16];
		std::snprintf(max, sizeof max, "%X", limit);
		throw TraceError(line, std::string(what) + " " + std::string(word) + " is out of range (at most " + max + ")");
	}
	return static_cast<std::uint32_t>(value);
}

[[noreturn]] void TooLong(int line)
{
	throw TraceError(line, "the trace runs past its limit of " +
	                           std::to_string(MaxTraceTime / platform::PicosPerSecond / 60) +
	                           " minutes of emulated time");
}

// Nothing else in the loop moves the clock, so both time limits rely on In8 advancing pc.Now().
void WaitForRetraceBit(platform::Pc& pc, bool set, int line)
{
	const platform::EmuTime start = pc.Now();
	while (((pc.In8(platform::vga::InputStatus1Port) & platform::vga::VerticalRetraceBit) != 0) != set) {
		if (pc.Now() - start > RetraceTimeout) {
			throw TraceError(line, "no vertical retrace within a second (bit 3 of port 3DA never changed)");
		}
		if (pc.Now() > MaxTraceTime) {
			TooLong(line);
		}
	}
}

// Expects operands already checked by ParseTraceLine; larger ones would be cut silently by the
// casts.
void RunOp(platform::Pc& pc, const TraceOp& op, std::ostream& out)
{
	const auto& a = op.args;
	const auto port = static_cast<std::uint16_t>(a[0]);
	switch (op.kind) {
	case TraceOpKind::Out8:
		pc.Out8(port, static_cast<std::uint8_t>(a[1]));
		break;
	case TraceOpKind::Out16:
		pc.Out16(port, static_cast<std::uint16_t>(a[1]));
		break;
	case TraceOpKind::In8: {
		char text[8];
		std::snprintf(text, sizeof text, "%02X\n", pc.In8(port));
		out << text;
		break;
	}
	case TraceOpKind::Store8:
		pc.VideoStore8(port, static_cast<std::uint8_t>(a[1]));
		break;
	case TraceOpKind::Store16:
		pc.VideoStore16(port, static_cast<std::uint16_t>(a[1]));
		break;
	case TraceOpKind::Store32:
		pc.VideoStore32(port, a[1]);
		break;
	case TraceOpKind::Fill:
		for (std::uint32_t i = 0; i < a[1]; ++i) {
			// The offset wraps at 64 KiB: offset FFFF with count 2 writes FFFF, then 0000.
			pc.VideoStore8(static_cast<std::uint16_t>(a[0] + i), static_cast<std::uint8_t>(a[2]));
		}
		break;
	case TraceOpKind::Mode:
		pc.BiosSetMode(static_cast<std::uint8_t>(a[0]));
		break;
	case TraceOpKind::Dac:
		// The index goes first; the DAC then takes the three data bytes as red, green and blue.
		pc.Out8(platform::vga::DacWriteIndexPort, static_cast<std::uint8_t>(a[0]));
		for (int c = 1; c <= 3; ++c) {
			pc.Out8(platform::vga::DacDataPort, static_cast<std::uint8_t>(a[static_cast<std::size_t>(c)]));
		}
		break;
	case TraceOpKind::Retrace:
		for (std::uint32_t i = 0; i < a[0]; ++i) {
			// Waiting for set and then clear ends each round as a retrace ends. A retrace already
			// under way counts as the first.
			WaitForRetraceBit(pc, true, op.line);
			WaitForRetraceBit(pc, false, op.line);
		}
		break;
	case TraceOpKind::Wait: {
		const platform::EmuTime end = pc.Now() + static_cast<platform::EmuTime>(a[0]) * platform::PicosPerMilli;
		// Checked before the clock moves, so a refused wait leaves the PC's time unchanged.
		if (end > MaxTraceTime) {
			TooLong(op.line);
		}
		pc.AdvanceTo(end);
		break;
	}
	case TraceOpKind::Png: {
		const platform::Frame& frame = pc.vga().LastFrame();
		if (frame.rgb.empty()) {
			throw TraceError(op.line, "no frame has been formed yet for png " + op.file);
		}
		try {
			host::WritePng(op.file, frame);
		} catch (const std::runtime_error& error) {
			// Rethrown to add the line number, which WritePng does not know.
			throw TraceError(op.line, error.what());
		}
		break;
	}
	}
}

} // namespace

std::string TraceBoundsText()
{
	char wait[16];
	// In hex, as a trace has to write it: 600000 milliseconds is 927C0.
	std::snprintf(wait, sizeof wait, "%X", MaxWaitMilliseconds);
	return "a line holds at most " + std::to_string(MaxTraceLineBytes) + " bytes, one wait at most " + wait + " (" +
	       std::to_string(MaxWaitMilliseconds / 60000) + " minutes) and the whole trace at most " +
	       std::to_string(MaxTraceTime / platform::PicosPerSecond / 60) + " minutes of emulated time";
}

std::optional<TraceOp> ParseTraceLine(std::string_view line, int line_number)
{
	// Cut before the words are split, so a '#' ends a file name as well: "png a#1.png" writes to
	// "a".
	if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
		line = line.substr(0, hash);
	}
	const std::vector<std::string_view> words = Words(line);
	if (words.empty()) {
		return std::nullopt;
	}
	TraceOp op{};
	op.line = line_number;
	if (words[0] == "png") {
		if (words.size() != 2) {
			throw TraceError(line_number, "png takes one file name");
		}
		op.kind = TraceOpKind::Png;
		op.file = std::string(words[1]);
		return op;
	}
	const OpSpec* syntax = nullptr;
	for (const OpSpec& candidate : Ops) {
		if (candidate.name == words[0]) {
			syntax = &candidate;
		}
	}
	if (!syntax) {
		throw TraceError(line_number, "unknown operation \"" + std::string(words[0]) + "\"");
	}
	// The operation's own name is not an operand: "out8 3C8" gives one where two are needed, and
	// the error shows "out8 port value".
	if (words.size() - 1 != syntax->limits.size()) {
		std::string form(syntax->name);
		for (const std::string_view name : syntax->names) {
			form += ' ';
			form += name;
		}
		throw TraceError(line_number, std::string(syntax->name) + " takes " + std::to_string(syntax->limits.size()) +
		                                  " operand(s): " + form);
	}
	op.kind = syntax->kind;
	for (std::size_t i = 0; i < syntax->limits.size(); ++i) {
		// Operands the operation does not use stay 0 from the initialisation of op.
		op.args[i] = ParseHex(words[i + 1], syntax->limits.begin()[i], syntax->names.begin()[i], line_number);
	}
	return op;
}

std::vector<TraceOp> ParseTrace(std::string_view text)
{
	std::vector<TraceOp> ops;
	int line_number = 0;
	std::size_t pos = 0;
	// With <=, a text ending in a newline yields one more empty line, which parses to nothing; pos
	// then passes the size and the loop ends.
	while (pos <= text.size()) {
		std::size_t end = text.find('\n', pos);
		if (end == std::string_view::npos) {
			end = text.size();
		}
		const std::string_view line = text.substr(pos, end - pos);
		pos = end + 1;
		if (std::optional<TraceOp> op = ParseTraceLine(line, ++line_number)) {
			ops.push_back(std::move(*op));
		}
	}
	return ops;
}

// Operations already run stay in effect when a later one throws. A MachineStop from the PC passes
// through without a line number, unlike in ReplayTrace.
void RunTrace(platform::Pc& pc, const std::vector<TraceOp>& ops, std::ostream& out)
{
	for (const TraceOp& op : ops) {
		RunOp(pc, op, out);
	}
}

std::ifstream OpenTrace(const std::filesystem::path& path)
{
	std::error_code error;
	// status follows symbolic links, so a link is judged by its target.
	const std::filesystem::file_status status = std::filesystem::status(path, error);
	if (error) {
		throw std::runtime_error("cannot read " + path.string() + ": " + error.message());
	}
	using Type = std::filesystem::file_type;
	if (status.type() == Type::directory) {
		throw std::runtime_error("cannot read " + path.string() + ": it is a folder");
	}
	if (status.type() == Type::character || status.type() == Type::block) {
		throw std::runtime_error("cannot read " + path.string() + ": it is a device");
	}
	if (status.type() != Type::regular && status.type() != Type::fifo) {
		throw std::runtime_error("cannot read " + path.string() + ": not a file or FIFO");
	}
	std::ifstream in(path, std::ios::binary);
	if (!in) {
		throw std::runtime_error("cannot read " + path.string() + ": " + std::strerror(errno));
	}
	return in;
}

void ReplayTrace(platform::Pc& pc, std::istream& in, std::ostream& out)
{
	// One byte more than the longest line, for the terminating zero getline writes.
	std::string line(MaxTraceLineBytes + 1, '\0');
	for (int line_number = 1;; ++line_number) {
		in.getline(line.data(), static_cast<std::streamsize>(line.size()));
		const auto length = static_cast<std::size_t>(in.gcount());
		// getline fails with a full buffer only when more text follows. A line of exactly 4096
		// bytes passes, whether a newline or the end of input comes next.
		if (in.fail() && !in.eof() && length == MaxTraceLineBytes) {
			throw TraceError(line_number, "the line is longer than " + std::to_string(MaxTraceLineBytes) + " bytes");
		}
		if (in.bad()) {
			throw TraceError(line_number, "the trace cannot be read further");
		}
		if (length == 0 && in.eof()) {
			return;
		}
		if (Interrupted()) {
			throw platform::MachineStop(std::string("interrupted by ") + InterruptName());
		}
		// gcount counts the newline that getline takes out.
		const std::size_t text = in.eof() ? length : length - 1;
		if (std::optional<TraceOp> op = ParseTraceLine(std::string_view(line.data(), text), line_number)) {
			try {
				RunOp(pc, *op, out);
			} catch (const platform::MachineStop& stop) {
				// An interruption keeps its type so the caller can tell it from a failing line.
				if (Interrupted()) {
					throw;
				}
				throw TraceError(line_number, stop.what());
			}
		}
		if (in.eof()) {
			return;
		}
	}
}

} // namespace frontends
