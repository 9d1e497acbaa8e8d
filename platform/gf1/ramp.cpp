/*
 * Advances a voice's volume ramp one step at a time and applies writes to its control byte, which
 * also holds the direction and stop state that Step updates.
 */
#include "platform/gf1/ramp.h"

#include "platform/gf1/control_write.h"

#include <algorithm>

namespace platform::gf1 {

void Ramp::WriteControl(std::uint8_t value)
{
	control = WrittenControl(control, value);
}

void Ramp::Step()
{
	const int step = RampStep.Get(rate);
	const int low = start << RampLimitShift;
	const int high = end << RampLimitShift;
	const int v = volume;
	const bool decreasing = (control & RampDecreasingBit) != 0;
	const int limit = decreasing ? low : high;
	const int next = decreasing ? std::max(v - step, 0) : std::min(v + step, static_cast<int>(MaxVolume));
	const bool hit = decreasing ? next <= limit : next >= limit;
	if (!hit) {
		volume = static_cast<std::uint16_t>(next);
		return;
	}
	if (control & RampIrqEnableBit) {
		control |= RampIrqPendingBit;
	}
	// With limits 256 and 512, step 20 and a rising volume of 500, next is 520 and overshoot 8: a
	// loop resumes at 264, a bidirectional ramp at 504.
	const int overshoot = decreasing ? limit - next : next - limit;
	int result;
	if (!(control & RampLoopBit)) {
		// RampStopBit at the limit, or where the volume already was if it lay beyond.
		result = decreasing ? std::min(v, limit) : std::max(v, limit);
		control |= RampStoppedBit;
	} else if (control & RampBidirectionalBit) {
		result = decreasing ? limit + overshoot : limit - overshoot;
		control ^= RampDecreasingBit;
	} else {
		result = decreasing ? high - overshoot : low + overshoot;
	}
	// A volume that began far past the limit makes the overshoot exceed the range, so the result
	// is held to 12 bits.
	volume = static_cast<std::uint16_t>(std::clamp(result, 0, static_cast<int>(MaxVolume)));
}

} // namespace platform::gf1
