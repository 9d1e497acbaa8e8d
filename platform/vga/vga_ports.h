#pragma once

// The VGA's ports, register indexes and bit fields, as the device decodes
// them and as a program writes them.

#include "platform/core/register_field.h"

#include <cstdint>

namespace platform::vga {

// Ports. The CRTC and Input Status 1 answer at 3Dxh with Miscellaneous
// Output bit 0 set (colour), else at 3Bxh (monochrome).
inline constexpr std::uint16_t AttributePort = 0x3C0;     // index, then data (write)
inline constexpr std::uint16_t AttributeReadPort = 0x3C1; // data (read)
inline constexpr std::uint16_t MiscOutputPort = 0x3C2;    // write; read: Input Status 0
inline constexpr std::uint16_t SequencerIndexPort = 0x3C4;
inline constexpr std::uint16_t SequencerDataPort = 0x3C5;
inline constexpr std::uint16_t DacMaskPort = 0x3C6;      // pel mask
inline constexpr std::uint16_t DacReadIndexPort = 0x3C7; // write; read: DAC state
inline constexpr std::uint16_t DacWriteIndexPort = 0x3C8;
inline constexpr std::uint16_t DacDataPort = 0x3C9;
inline constexpr std::uint16_t FeatureControlReadPort = 0x3CA;
inline constexpr std::uint16_t MiscOutputReadPort = 0x3CC;
inline constexpr std::uint16_t GraphicsIndexPort = 0x3CE;
inline constexpr std::uint16_t GraphicsDataPort = 0x3CF;
inline constexpr std::uint16_t CrtcIndexPort = 0x3D4;
inline constexpr std::uint16_t CrtcDataPort = 0x3D5;
inline constexpr std::uint16_t InputStatus1Port = 0x3DA; // read; write: Feature Control
inline constexpr std::uint16_t MonoCrtcIndexPort = 0x3B4;
inline constexpr std::uint16_t MonoCrtcDataPort = 0x3B5;
inline constexpr std::uint16_t MonoInputStatus1Port = 0x3BA;
// The ports 3C0h-3CFh the VGA always answers.
inline constexpr std::uint16_t FirstFixedPort = 0x3C0;
inline constexpr std::uint16_t FixedPortCount = 0x10;

// Miscellaneous Output.
inline constexpr std::uint8_t MiscColourIoBit = 0x01;  // CRTC and status at 3Dxh
inline constexpr std::uint8_t MiscRamEnableBit = 0x02; // the processor reaches video memory
inline constexpr RegisterField MiscClockSelect{2, 2};  // 0: 25.175 MHz, 1: 28.322 MHz

// Input Status 1.
inline constexpr std::uint8_t DisplayInactiveBit = 0x01; // outside the displayed part of a line or frame
inline constexpr std::uint8_t VerticalRetraceBit = 0x08;

// Sequencer registers.
inline constexpr std::uint8_t SequencerReset = 0x00;
inline constexpr std::uint8_t SequencerClockingMode = 0x01;
inline constexpr std::uint8_t SequencerMapMask = 0x02;
inline constexpr std::uint8_t SequencerCharacterMapSelect = 0x03;
inline constexpr std::uint8_t SequencerMemoryMode = 0x04;
inline constexpr int SequencerCount = 5;
inline constexpr std::uint8_t SequencerRunBits = 0x03;       // Reset: both set, the sequencer runs
inline constexpr std::uint8_t SequencerEightDotBit = 0x01;   // Clocking Mode: 8-dot characters, else 9
inline constexpr std::uint8_t SequencerHalfClockBit = 0x08;  // Clocking Mode: dot clock divided by 2
inline constexpr std::uint8_t SequencerScreenOffBit = 0x20;  // Clocking Mode
inline constexpr RegisterField SequencerPlanes{0, 4};        // Map Mask
inline constexpr std::uint8_t SequencerOddEvenOffBit = 0x04; // Memory Mode: no odd/even writes
inline constexpr std::uint8_t SequencerChain4Bit = 0x08;     // Memory Mode

// Graphics controller registers.
inline constexpr std::uint8_t GraphicsSetReset = 0x00;
inline constexpr std::uint8_t GraphicsEnableSetReset = 0x01;
inline constexpr std::uint8_t GraphicsColourCompare = 0x02;
inline constexpr std::uint8_t GraphicsDataRotate = 0x03;
inline constexpr std::uint8_t GraphicsReadMapSelect = 0x04;
inline constexpr std::uint8_t GraphicsModeRegister = 0x05;
inline constexpr std::uint8_t GraphicsMiscellaneous = 0x06;
inline constexpr std::uint8_t GraphicsColourDontCare = 0x07;
inline constexpr std::uint8_t GraphicsBitMask = 0x08;
inline constexpr int GraphicsCount = 9;
inline constexpr RegisterField GraphicsRotateCount{0, 3};    // Data Rotate
inline constexpr RegisterField GraphicsFunction{3, 2};       // Data Rotate: 0 as is, 1 AND, 2 OR, 3 XOR latch
inline constexpr RegisterField GraphicsReadMap{0, 2};        // Read Map Select
inline constexpr RegisterField GraphicsWriteMode{0, 2};      // Mode
inline constexpr std::uint8_t GraphicsReadCompareBit = 0x08; // Mode: read mode 1
inline constexpr std::uint8_t GraphicsOddEvenBit = 0x10;     // Mode: odd/even reads
inline constexpr std::uint8_t GraphicsGraphicsBit = 0x01;    // Miscellaneous: graphics, else text
inline constexpr RegisterField GraphicsMemoryMap{2, 2};      // Miscellaneous: the processor window

// Attribute controller registers: the palette at 00h-0Fh, then these.
inline constexpr std::uint8_t AttributeModeControl = 0x10;
inline constexpr std::uint8_t AttributeOverscan = 0x11;
inline constexpr std::uint8_t AttributeColourPlaneEnable = 0x12;
inline constexpr std::uint8_t AttributeHorizontalPanning = 0x13;
inline constexpr std::uint8_t AttributeColourSelect = 0x14;
inline constexpr int AttributeCount = 0x15;
inline constexpr RegisterField AttributeIndex{0, 5};
inline constexpr std::uint8_t AttributePaletteSourceBit = 0x20;  // index: the display reads the palette
inline constexpr std::uint8_t AttributeEightBitColourBit = 0x40; // Mode Control
inline constexpr std::uint8_t AttributePaletteBits54Bit = 0x80;  // Mode Control: Colour Select gives bits 5-4

// CRT controller registers.
inline constexpr std::uint8_t CrtcHorizontalTotal = 0x00;
inline constexpr std::uint8_t CrtcHorizontalDisplayEnd = 0x01;
inline constexpr std::uint8_t CrtcStartHorizontalBlanking = 0x02;
inline constexpr std::uint8_t CrtcEndHorizontalBlanking = 0x03;
inline constexpr std::uint8_t CrtcStartHorizontalRetrace = 0x04;
inline constexpr std::uint8_t CrtcEndHorizontalRetrace = 0x05;
inline constexpr std::uint8_t CrtcVerticalTotal = 0x06;
inline constexpr std::uint8_t CrtcOverflow = 0x07;
inline constexpr std::uint8_t CrtcPresetRowScan = 0x08;
inline constexpr std::uint8_t CrtcMaximumScanLine = 0x09;
inline constexpr std::uint8_t CrtcCursorStart = 0x0A;
inline constexpr std::uint8_t CrtcCursorEnd = 0x0B;
inline constexpr std::uint8_t CrtcStartAddressHigh = 0x0C;
inline constexpr std::uint8_t CrtcStartAddressLow = 0x0D;
inline constexpr std::uint8_t CrtcCursorLocationHigh = 0x0E;
inline constexpr std::uint8_t CrtcCursorLocationLow = 0x0F;
inline constexpr std::uint8_t CrtcVerticalRetraceStart = 0x10;
inline constexpr std::uint8_t CrtcVerticalRetraceEnd = 0x11;
inline constexpr std::uint8_t CrtcVerticalDisplayEnd = 0x12;
inline constexpr std::uint8_t CrtcOffset = 0x13;
inline constexpr std::uint8_t CrtcUnderlineLocation = 0x14;
inline constexpr std::uint8_t CrtcStartVerticalBlanking = 0x15;
inline constexpr std::uint8_t CrtcEndVerticalBlanking = 0x16;
inline constexpr std::uint8_t CrtcModeControl = 0x17;
inline constexpr std::uint8_t CrtcLineCompare = 0x18;
inline constexpr int CrtcCount = 0x19;
inline constexpr std::uint8_t CrtcLastProtected = 0x07; // Vertical Retrace End bit 7 protects 00h-07h
inline constexpr std::uint8_t CrtcProtectBit = 0x80;    // Vertical Retrace End
inline constexpr RegisterField CrtcRetraceEnd{0, 4};    // Vertical Retrace End: low bits of the end line
// Overflow: bits 8 and 9 of the vertical fields (bit 8 of Line Compare is
// writable while the register is protected).
inline constexpr std::uint8_t CrtcVerticalTotal8Bit = 0x01;
inline constexpr std::uint8_t CrtcVerticalDisplayEnd8Bit = 0x02;
inline constexpr std::uint8_t CrtcVerticalRetraceStart8Bit = 0x04;
inline constexpr std::uint8_t CrtcLineCompare8Bit = 0x10;
inline constexpr std::uint8_t CrtcVerticalTotal9Bit = 0x20;
inline constexpr std::uint8_t CrtcVerticalDisplayEnd9Bit = 0x40;
inline constexpr std::uint8_t CrtcVerticalRetraceStart9Bit = 0x80;
inline constexpr RegisterField CrtcRowScan{0, 5};         // Preset Row Scan, Maximum Scan Line, Underline
inline constexpr RegisterField CrtcBytePanning{5, 2};     // Preset Row Scan
inline constexpr std::uint8_t CrtcLineCompare9Bit = 0x40; // Maximum Scan Line
inline constexpr std::uint8_t CrtcDoubleScanBit = 0x80;   // Maximum Scan Line
inline constexpr std::uint8_t CrtcCursorOffBit = 0x20;    // Cursor Start
inline constexpr std::uint8_t CrtcDoublewordBit = 0x40;   // Underline Location
inline constexpr std::uint8_t CrtcAddressWrapBit = 0x20;  // Mode Control: word mode wraps at MA15, else MA13
inline constexpr std::uint8_t CrtcByteModeBit = 0x40;     // Mode Control
inline constexpr std::uint8_t CrtcRunBit = 0x80;          // Mode Control: clear holds the CRTC in reset

} // namespace platform::vga
