#pragma once

#include "platform/machine.h"

#include <cstdint>

namespace music {

// GF1 register indexes the player writes (voice registers act on the voice
// last selected) and reads (index with bit 7 set).
namespace gus {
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
inline constexpr std::uint8_t DramIoAddressLow = 0x43;
inline constexpr std::uint8_t DramIoAddressHigh = 0x44;
inline constexpr std::uint8_t TimerControl = 0x45;
inline constexpr std::uint8_t SamplingControl = 0x49;
inline constexpr std::uint8_t Reset = 0x4C;
inline constexpr std::uint8_t ReadCurrentLocationHigh = 0x8A;
inline constexpr std::uint8_t ReadCurrentLocationLow = 0x8B;
inline constexpr std::uint8_t ReadIrqSource = 0x8F;
} // namespace gus

// A DRAM byte address in the register form: high word = address >> 7,
// low word = (address mod 128) << 9 (fraction bits zero).
struct GusAddressWords {
	std::uint16_t high;
	std::uint16_t low;
};

constexpr GusAddressWords GusAddressForm(std::uint32_t address)
{
	return GusAddressWords{static_cast<std::uint16_t>(address >> 7), static_cast<std::uint16_t>((address & 0x7F) << 9)};
}

// The address the player reads back from the two words, modulo 65536.
constexpr std::uint16_t GusAddressFromForm(std::uint16_t high, std::uint16_t low)
{
	return static_cast<std::uint16_t>((high << 7) | (low >> 9));
}

// The card's ports at GusBase and the register operations built on them.
class GusPorts {
public:
	static constexpr std::uint16_t GusBase = 0x220;
	static constexpr std::uint16_t MixControlPort = GusBase + 0x000;
	static constexpr std::uint16_t IrqStatusPort = GusBase + 0x006;
	static constexpr std::uint16_t VoiceSelectPort = GusBase + 0x102;
	static constexpr std::uint16_t RegisterSelectPort = GusBase + 0x103;
	static constexpr std::uint16_t Data16Port = GusBase + 0x104;
	static constexpr std::uint16_t Data8Port = GusBase + 0x105;
	static constexpr std::uint16_t DramDataPort = GusBase + 0x107;

	explicit GusPorts(platform::Machine& pc) : pc_(pc) {}

	void SelectVoice(std::uint8_t voice) { pc_.Out8(VoiceSelectPort, voice); }
	void SelectRegister(std::uint8_t index) { pc_.Out8(RegisterSelectPort, index); }
	void Write8(std::uint8_t index, std::uint8_t value)
	{
		SelectRegister(index);
		pc_.Out8(Data8Port, value);
	}
	void Write16(std::uint8_t index, std::uint16_t value)
	{
		SelectRegister(index);
		pc_.Out16(Data16Port, value);
	}
	std::uint8_t Read8(std::uint8_t index)
	{
		SelectRegister(index);
		return pc_.In8(Data8Port);
	}
	std::uint16_t Read16(std::uint8_t index)
	{
		SelectRegister(index);
		return pc_.In16(Data16Port);
	}
	// Writes a DRAM address to a high/low register pair.
	void WriteAddress(std::uint8_t high_index, std::uint8_t low_index, std::uint32_t address)
	{
		const GusAddressWords words = GusAddressForm(address);
		Write16(high_index, words.high);
		Write16(low_index, words.low);
	}
	// The voice's current play position, as the player reads it back.
	std::uint16_t ReadCurrentLocation()
	{
		const std::uint16_t high = Read16(gus::ReadCurrentLocationHigh);
		const std::uint16_t low = Read16(gus::ReadCurrentLocationLow);
		return GusAddressFromForm(high, low);
	}
	// One byte into DRAM at address through the DRAM I/O address registers.
	void PokeDram(std::uint32_t address, std::uint8_t value)
	{
		Write16(gus::DramIoAddressLow, static_cast<std::uint16_t>(address));
		Write8(gus::DramIoAddressHigh, static_cast<std::uint8_t>(address >> 16));
		pc_.Out8(DramDataPort, value);
	}
	void WriteMixControl(std::uint8_t value) { pc_.Out8(MixControlPort, value); }
	std::uint8_t ReadIrqStatus() { return pc_.In8(IrqStatusPort); }
	// Six reads of the base port: time for the card to take a write.
	void GusDelay()
	{
		for (int i = 0; i < 6; ++i) {
			pc_.In8(MixControlPort);
		}
	}

private:
	platform::Machine& pc_;
};

} // namespace music
