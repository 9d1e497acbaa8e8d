/*
 * Gives names to the VGA ports and register indexes. The sequencer and the CRT controller each
 * take a register number at their index port, then its value at the data port one above.
 */
#pragma once

#include <cstdint>

namespace display {

// VGA ports and register indexes the show programs.
inline constexpr std::uint16_t MiscOutputPort = 0x3C2;
inline constexpr std::uint16_t SequencerIndexPort = 0x3C4;
inline constexpr std::uint16_t SequencerDataPort = 0x3C5;
inline constexpr std::uint16_t DacWriteIndexPort = 0x3C8;
inline constexpr std::uint16_t DacDataPort = 0x3C9;
inline constexpr std::uint16_t CrtcIndexPort = 0x3D4;
inline constexpr std::uint16_t CrtcDataPort = 0x3D5;
inline constexpr std::uint16_t InputStatus1Port = 0x3DA;

inline constexpr std::uint8_t SequencerReset = 0x00;
inline constexpr std::uint8_t SequencerMapMask = 0x02;
inline constexpr std::uint8_t SequencerMemoryMode = 0x04;

inline constexpr std::uint8_t CrtcMaximumScanLine = 0x09;
inline constexpr std::uint8_t CrtcStartAddressHigh = 0x0C;
inline constexpr std::uint8_t CrtcStartAddressLow = 0x0D;
// While bit 7 of this register is set, CRTC registers 0 to 7 are write-protected, so it must be
// cleared before new timing goes in.
inline constexpr std::uint8_t CrtcVerticalRetraceEnd = 0x11;
inline constexpr std::uint8_t CrtcUnderlineLocation = 0x14;
inline constexpr std::uint8_t CrtcModeControl = 0x17;

// Input Status 1 bit 3: vertical retrace in progress.
inline constexpr std::uint8_t VerticalRetraceBit = 0x08;

} // namespace display
