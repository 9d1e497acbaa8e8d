#include "platform/vga/vga_timing.h"

namespace platform {
namespace {

// The two crystals Miscellaneous Output bits 3-2 choose from. The values
// 10b and 11b are undefined on the VGA; bit 2 alone picks the crystal here.
constexpr std::int64_t kDotClock25Hz = 25'175'000;
constexpr std::int64_t kDotClock28Hz = 28'322'000;

} // namespace

DisplayTiming TimingFromRegisters(const VgaRegisters& regs)
{
	DisplayTiming t;
	t.dot_rate_num = (regs.misc & 0x04) ? kDotClock28Hz : kDotClock25Hz;
	// SR01 bit 3 divides the dot clock by two.
	t.dot_rate_den = (regs.sr[1] & 0x08) ? 2 : 1;
	t.dots_per_character = regs.DotsPerCharacter();
	t.characters_per_line = regs.cr[0x00] + 5;
	t.display_characters = regs.cr[0x01] + 1;
	t.lines = regs.VerticalTotal() + 2;
	t.display_lines = regs.VerticalDisplayEnd() + 1;
	t.retrace_start = regs.VerticalRetraceStart();
	// The retrace ends at the first line whose low four bits equal CR11 bits 3-0.
	const int length = ((regs.cr[0x11] & 0x0F) - t.retrace_start) & 0x0F;
	t.retrace_lines = length == 0 ? 16 : length;
	t.running = (regs.cr[0x17] & 0x80) != 0;
	return t;
}

} // namespace platform
