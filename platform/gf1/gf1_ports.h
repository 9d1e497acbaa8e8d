#pragma once

// The GF1 sound card's ports, register indexes and bits, as the card
// decodes them and as a program writes them. The card sits at base 220h.

#include "platform/core/register_field.h"

#include <cstdint>

namespace platform::gf1 {

inline constexpr std::uint16_t Base = 0x220;

// Ports: base+0h-Fh and base+100h-10Fh.
inline constexpr std::uint16_t MixControlPort = Base + 0x000;
inline constexpr std::uint16_t IrqStatusPort = Base + 0x006;
inline constexpr std::uint16_t VoiceSelectPort = Base + 0x102;
inline constexpr std::uint16_t RegisterSelectPort = Base + 0x103;
inline constexpr std::uint16_t DataLowPort = Base + 0x104; // the low byte, or the whole word of a 16-bit access
inline constexpr std::uint16_t DataHighPort = Base + 0x105;
inline constexpr std::uint16_t DramDataPort = Base + 0x107;
inline constexpr std::uint16_t LowPortCount = 0x10;
inline constexpr std::uint16_t FirstHighPort = Base + 0x100;
inline constexpr std::uint16_t HighPortCount = 0x10;

// Mix control bits.
inline constexpr std::uint8_t MixLineOutOffBit = 0x02;

// IRQ status bits.
inline constexpr std::uint8_t IrqStatusWaveBit = 0x20;
inline constexpr std::uint8_t IrqStatusRampBit = 0x40;

// Register indexes. The voice registers act on the voice last selected; a
// register reads back at its index | ReadFlag.
namespace reg {
inline constexpr std::uint8_t VoiceControl = 0x00;
inline constexpr std::uint8_t FrequencyControl = 0x01;
inline constexpr std::uint8_t StartLocationHigh = 0x02;
inline constexpr std::uint8_t StartLocationLow = 0x03;
inline constexpr std::uint8_t EndLocationHigh = 0x04;
inline constexpr std::uint8_t EndLocationLow = 0x05;
inline constexpr std::uint8_t VolumeRampRate = 0x06;
inline constexpr std::uint8_t VolumeRampStart = 0x07;
inline constexpr std::uint8_t VolumeRampEnd = 0x08;
inline constexpr std::uint8_t CurrentVolume = 0x09;
inline constexpr std::uint8_t CurrentLocationHigh = 0x0A;
inline constexpr std::uint8_t CurrentLocationLow = 0x0B;
inline constexpr std::uint8_t PanPosition = 0x0C;
inline constexpr std::uint8_t VolumeControl = 0x0D;
inline constexpr std::uint8_t ActiveVoices = 0x0E;
inline constexpr std::uint8_t DramDmaControl = 0x41;
inline constexpr std::uint8_t DmaStartAddress = 0x42;
inline constexpr std::uint8_t DramIoAddressLow = 0x43;
inline constexpr std::uint8_t DramIoAddressHigh = 0x44;
inline constexpr std::uint8_t TimerControl = 0x45;
inline constexpr std::uint8_t Timer1Count = 0x46;
inline constexpr std::uint8_t Timer2Count = 0x47;
inline constexpr std::uint8_t SamplingFrequency = 0x48;
inline constexpr std::uint8_t SamplingControl = 0x49;
inline constexpr std::uint8_t JoystickTrim = 0x4B;
inline constexpr std::uint8_t Reset = 0x4C;
inline constexpr std::uint8_t ReadFlag = 0x80;
inline constexpr std::uint8_t ReadCurrentLocationHigh = CurrentLocationHigh | ReadFlag;
inline constexpr std::uint8_t ReadCurrentLocationLow = CurrentLocationLow | ReadFlag;
inline constexpr std::uint8_t ReadIrqSource = 0x8F; // read only
} // namespace reg

// The 8-bit registers take the high byte of the 16-bit data word (the byte
// at DataHighPort).
constexpr std::uint8_t HighByte(std::uint16_t word)
{
	return static_cast<std::uint8_t>(word >> 8);
}

// Location registers (start, end, current): a 20-bit DRAM address over a
// 9-bit fraction. The high word holds address bits 19..7 in its bits 12..0;
// the low word address bits 6..0 in its bits 15..9 and the fraction below
// them, of which start and end keep the top four bits.
inline constexpr int LocationLowAddressBits = 7;
inline constexpr int LocationFractionBits = 9;
inline constexpr std::uint16_t LocationHighMask = 0x1FFF;
inline constexpr std::uint16_t LocationBoundaryLowMask = 0xFFE0; // start and end

// DRAM I/O Address High: address bits 19..16 (the low register holds 15..0).
inline constexpr RegisterField DramAddressHighField{0, 4};

// Volume Ramp Rate: the step added each ramp update, and the rate at which
// updates come.
inline constexpr RegisterField RampStep{0, 6};
inline constexpr RegisterField RampRate{6, 2};
// Volume Ramp Start and End: bits 11..4 of the volume limit.
inline constexpr int RampLimitShift = 4;
// Current Volume: the 12-bit volume in bits 15..4.
inline constexpr int CurrentVolumeShift = 4;
// Pan Position: 0 (left) to 15 (right).
inline constexpr RegisterField PanPositionField{0, 4};

// Voice Control bits.
inline constexpr std::uint8_t VoiceStoppedBit = 0x01;    // the voice stands (set by the chip at its end)
inline constexpr std::uint8_t VoiceStopBit = 0x02;       // stop it
inline constexpr std::uint8_t VoiceSixteenBitBit = 0x04; // 16-bit samples
inline constexpr std::uint8_t VoiceLoopBit = 0x08;
inline constexpr std::uint8_t VoiceBidirectionalBit = 0x10;
inline constexpr std::uint8_t VoiceIrqEnableBit = 0x20;
inline constexpr std::uint8_t VoiceBackwardBit = 0x40;
inline constexpr std::uint8_t VoiceIrqPendingBit = 0x80;

// Volume Control bits: the voice's volume ramp.
inline constexpr std::uint8_t RampStoppedBit = 0x01;
inline constexpr std::uint8_t RampStopBit = 0x02;
inline constexpr std::uint8_t RampRolloverBit = 0x04; // belongs to the wave
inline constexpr std::uint8_t RampLoopBit = 0x08;
inline constexpr std::uint8_t RampBidirectionalBit = 0x10;
inline constexpr std::uint8_t RampIrqEnableBit = 0x20;
inline constexpr std::uint8_t RampDecreasingBit = 0x40;
inline constexpr std::uint8_t RampIrqPendingBit = 0x80;

// Reset register bits.
inline constexpr std::uint8_t ResetRunBit = 0x01; // clear holds the chip in reset
inline constexpr std::uint8_t ResetDacEnableBit = 0x02;
inline constexpr std::uint8_t ResetIrqEnableBit = 0x04;

} // namespace platform::gf1
