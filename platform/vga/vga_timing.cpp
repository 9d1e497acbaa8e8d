#include "platform/vga/vga_timing.h"

namespace platform {
namespace {

// The two crystals the clock select of Miscellaneous Output chooses from.
// The values 10b and 11b are undefined on the VGA; the low bit alone picks
// the crystal here.
constexpr std::int64_t DotClock25Hz = 25'175'000;
constexpr std::int64_t DotClock28Hz = 28'322'000;

} // namespace

DisplayTiming TimingFromRegisters(const VgaRegisters& regs)
{
	DisplayTiming t;
	t.dot_rate_num = (vga::MiscClockSelect.Get(regs.misc) & 1) ? DotClock28Hz : DotClock25Hz;
	t.dot_rate_den = (regs.sr[vga::SequencerClockingMode] & vga::SequencerHalfClockBit) ? 2 : 1;
	t.dots_per_character = regs.DotsPerCharacter();
	t.characters_per_line = regs.cr[vga::CrtcHorizontalTotal] + 5;
	t.display_characters = regs.cr[vga::CrtcHorizontalDisplayEnd] + 1;
	t.lines = regs.VerticalTotal() + 2;
	t.display_lines = regs.VerticalDisplayEnd() + 1;
	t.retrace_start = regs.VerticalRetraceStart();
	// The retrace ends at the first line whose low four bits equal the end
	// field of Vertical Retrace End.
	const int length = (vga::CrtcRetraceEnd.Get(regs.cr[vga::CrtcVerticalRetraceEnd]) - t.retrace_start) & 0x0F;
	t.retrace_lines = length == 0 ? 16 : length;
	t.running = (regs.cr[vga::CrtcModeControl] & vga::CrtcRunBit) != 0;
	return t;
}

} // namespace platform
