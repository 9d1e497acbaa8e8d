#include "host/replay/trace.h"

#include "host/output/png_writer.h"

#include <charconv>
#include <cstdio>
#include <initializer_list>

namespace frontends {
namespace {

struct OpSpec {
	std::string_view name;
	TraceOpKind kind;
	std::initializer_list<std::uint32_t> limits; // largest value of each operand
	std::initializer_list<std::string_view> names;
};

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
    {"wait", TraceOpKind::Wait, {0xFFFFFFFF}, {"milliseconds"}},
};

constexpr std::uint16_t InputStatus1 = 0x3DA;
constexpr std::uint8_t VerticalRetrace = 0x08;
constexpr std::uint16_t DacWriteIndex = 0x3C8;
constexpr std::uint16_t DacData = 0x3C9;
// A display that shows no retrace within this long has none to show.
constexpr platform::EmuTime RetraceTimeout = platform::PicosPerSecond;

std::vector<std::string_view> Words(std::string_view line)
{
	std::vector<std::string_view> words;
	std::size_t pos = 0;
	while (pos < line.size()) {
		pos = line.find_first_not_of(" \t\r", pos);
		if (pos == std::string_view::npos) {
			break;
		}
		const std::size_t end = std::min(line.find_first_of(" \t\r", pos), line.size());
		words.push_back(line.substr(pos, end - pos));
		pos = end;
	}
	return words;
}

std::uint32_t ParseHex(std::string_view word, std::uint32_t limit, std::string_view what, int line)
{
	std::string_view digits = word;
	if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
		digits.remove_prefix(2);
	}
	std::uint64_t value = 0;
	const char* end = digits.data() + digits.size();
	const auto [ptr, error] = std::from_chars(digits.data(), end, value, 16);
	if (digits.empty() || ptr != end || (error != std::errc{} && error != std::errc::result_out_of_range)) {
		throw TraceError(line, std::string(what) + " \"" + std::string(word) + "\" is not a hex number");
	}
	if (error == std::errc::result_out_of_range || value > limit) {
		char max[16];
		std::snprintf(max, sizeof max, "%X", limit);
		throw TraceError(line, std::string(what) + " " + std::string(word) + " is out of range (at most " + max + ")");
	}
	return static_cast<std::uint32_t>(value);
}

void WaitForRetraceBit(platform::Pc& pc, bool set, int line)
{
	const platform::EmuTime start = pc.Now();
	while (((pc.In8(InputStatus1) & VerticalRetrace) != 0) != set) {
		if (pc.Now() - start > RetraceTimeout) {
			throw TraceError(line, "no vertical retrace within a second (bit 3 of port 3DA never changed)");
		}
	}
}

} // namespace

std::vector<TraceOp> ParseTrace(std::string_view text)
{
	std::vector<TraceOp> ops;
	int line_number = 0;
	std::size_t pos = 0;
	while (pos <= text.size()) {
		std::size_t end = text.find('\n', pos);
		if (end == std::string_view::npos) {
			end = text.size();
		}
		std::string_view line = text.substr(pos, end - pos);
		pos = end + 1;
		++line_number;
		if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) {
			line = line.substr(0, hash);
		}
		const std::vector<std::string_view> words = Words(line);
		if (words.empty()) {
			continue;
		}
		TraceOp op{};
		op.line = line_number;
		if (words[0] == "png") {
			if (words.size() != 2) {
				throw TraceError(line_number, "png takes one file name");
			}
			op.kind = TraceOpKind::Png;
			op.file = std::string(words[1]);
			ops.push_back(std::move(op));
			continue;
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
		if (words.size() - 1 != syntax->limits.size()) {
			std::string form(syntax->name);
			for (const std::string_view name : syntax->names) {
				form += ' ';
				form += name;
			}
			throw TraceError(line_number, std::string(syntax->name) + " takes " +
			                                  std::to_string(syntax->limits.size()) + " operand(s): " + form);
		}
		op.kind = syntax->kind;
		for (std::size_t i = 0; i < syntax->limits.size(); ++i) {
			op.args[i] = ParseHex(words[i + 1], syntax->limits.begin()[i], syntax->names.begin()[i], line_number);
		}
		ops.push_back(std::move(op));
	}
	return ops;
}

void RunTrace(platform::Pc& pc, const std::vector<TraceOp>& ops, std::ostream& out)
{
	for (const TraceOp& op : ops) {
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
				pc.VideoStore8(static_cast<std::uint16_t>(a[0] + i), static_cast<std::uint8_t>(a[2]));
			}
			break;
		case TraceOpKind::Mode:
			pc.BiosSetMode(static_cast<std::uint8_t>(a[0]));
			break;
		case TraceOpKind::Dac:
			pc.Out8(DacWriteIndex, static_cast<std::uint8_t>(a[0]));
			for (int c = 1; c <= 3; ++c) {
				pc.Out8(DacData, static_cast<std::uint8_t>(a[static_cast<std::size_t>(c)]));
			}
			break;
		case TraceOpKind::Retrace:
			for (std::uint32_t i = 0; i < a[0]; ++i) {
				WaitForRetraceBit(pc, true, op.line);
				WaitForRetraceBit(pc, false, op.line);
			}
			break;
		case TraceOpKind::Wait:
			pc.AdvanceTo(pc.Now() + static_cast<platform::EmuTime>(a[0]) * platform::PicosPerMilli);
			break;
		case TraceOpKind::Png: {
			const platform::Frame& frame = pc.vga().LastFrame();
			if (frame.rgb.empty()) {
				throw TraceError(op.line, "no frame has been formed yet for png " + op.file);
			}
			try {
				platform::WritePng(op.file, frame);
			} catch (const std::runtime_error& error) {
				throw TraceError(op.line, error.what());
			}
			break;
		}
		}
	}
}

} // namespace frontends
