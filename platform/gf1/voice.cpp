/*
 * Maps register writes and reads onto a voice's fields and settles where its wave goes on passing
 * a boundary. A position spans two registers, and each write replaces one half at once, so between
 * the two writes the voice holds a mix of old and new halves. Write and CrossBoundary both change
 * control, which carries the wave's direction and stop state.
 */
#include "platform/gf1/voice.h"

#include "platform/gf1/control_write.h"

namespace platform::gf1 {
namespace {

std::uint32_t WithHigh(std::uint32_t position, std::uint16_t value)
{
	// The mask keeps 13 bits, so a position stays within 29 bits; a value of 1 gives 0x10000,
	// which is sample address 128.
	return (position & 0xFFFF) | (static_cast<std::uint32_t>(value & LocationHighMask) << 16);
}

std::uint32_t WithLow(std::uint32_t position, std::uint16_t value, std::uint32_t low_mask)
{
	return (position & ~0xFFFFu) | (value & low_mask);
}

std::uint16_t BothBytes(std::uint8_t value)
{
	// An 8-bit register reads the same from either half of the data word.
	return static_cast<std::uint16_t>(value | (value << 8));
}

} // namespace

void Voice::Write(std::uint8_t index, std::uint16_t value)
{
	switch (index) {
	case reg::VoiceControl:
		control = WrittenControl(control, HighByte(value));
		break;
	case reg::FrequencyControl:
		frequency = value;
		break;
	case reg::StartLocationHigh:
		start = WithHigh(start, value);
		break;
	case reg::StartLocationLow:
		start = WithLow(start, value, LocationBoundaryLowMask);
		break;
	case reg::EndLocationHigh:
		end = WithHigh(end, value);
		break;
	case reg::EndLocationLow:
		end = WithLow(end, value, LocationBoundaryLowMask);
		break;
	case reg::VolumeRampRate:
		ramp.rate = HighByte(value);
		break;
	case reg::VolumeRampStart:
		ramp.start = HighByte(value);
		break;
	case reg::VolumeRampEnd:
		ramp.end = HighByte(value);
		break;
	case reg::CurrentVolume:
		// The low four bits are lost: 0x5678 is stored as 0x567 and reads back as 0x5670.
		ramp.volume = static_cast<std::uint16_t>(value >> CurrentVolumeShift);
		break;
	case reg::CurrentLocationHigh:
		current = WithHigh(current, value);
		break;
	case reg::CurrentLocationLow:
		current = WithLow(current, value, 0xFFFF);
		break;
	case reg::PanPosition:
		pan = static_cast<std::uint8_t>(PanPositionField.Get(HighByte(value)));
		break;
	case reg::VolumeControl:
		ramp.WriteControl(HighByte(value));
		break;
	default:
		break;
	}
}

std::uint16_t Voice::Read(std::uint8_t index) const
{
	// Indexes with and without ReadFlag read alike, whereas Write ignores an index that carries
	// the flag.
	switch (index & ~reg::ReadFlag) {
	case reg::VoiceControl:
		return BothBytes(control);
	case reg::FrequencyControl:
		return frequency;
	case reg::StartLocationHigh:
		return static_cast<std::uint16_t>(start >> 16);
	case reg::StartLocationLow:
		return static_cast<std::uint16_t>(start);
	case reg::EndLocationHigh:
		return static_cast<std::uint16_t>(end >> 16);
	case reg::EndLocationLow:
		return static_cast<std::uint16_t>(end);
	case reg::VolumeRampRate:
		return BothBytes(ramp.rate);
	case reg::VolumeRampStart:
		return BothBytes(ramp.start);
	case reg::VolumeRampEnd:
		return BothBytes(ramp.end);
	case reg::CurrentVolume:
		return static_cast<std::uint16_t>(ramp.volume << CurrentVolumeShift);
	case reg::CurrentLocationHigh:
		return static_cast<std::uint16_t>(current >> 16);
	case reg::CurrentLocationLow:
		return static_cast<std::uint16_t>(current);
	case reg::PanPosition:
		return BothBytes(pan);
	case reg::VolumeControl:
		return BothBytes(ramp.control);
	default:
		return 0;
	}
}

void Voice::CrossBoundary(std::uint32_t next)
{
	const bool backward = (control & VoiceBackwardBit) != 0;
	// The pending bit is set ahead of the choice below, so a voice that rolls over or stops raises
	// it too.
	if (control & VoiceIrqEnableBit) {
		control |= VoiceIrqPendingBit;
	}
	if (control & VoiceLoopBit) {
		if (control & VoiceBidirectionalBit) {
			// Going forward with end 1000 and next 1030, the wave turns back at 970; the plain
			// loop below, with start 200, resumes at 230. The unsigned differences stay right even
			// if next wrapped below 0.
			current = (backward ? start + (start - next) : end - (next - end)) & PositionMask;
			control ^= VoiceBackwardBit;
		} else {
			current = (backward ? end - (start - next) : start + (next - end)) & PositionMask;
		}
	} else if (ramp.control & RampRolloverBit) {
		// The wave runs on past the boundary with its direction unchanged.
		current = next;
	} else {
		// The position is left where it was before this step, so the voice holds that sample.
		control |= VoiceStoppedBit;
	}
}

} // namespace platform::gf1
