#pragma once

#include "platform/gf1/gf1_ports.h"
#include "platform/machine.h"

#include <cstdint>

namespace music {

// GF1 register indexes the player writes (voice registers act on the voice
// last selected) and reads (index with bit 7 set).
namespace gus = platform::gf1::reg;

// The voice and ramp control values the player writes: a voice or ramp
// stopped (stop bit and stopped flag both set, as the card reads back), and
// the ramp directions.
inline constexpr std::uint8_t VoiceStop = platform::gf1::VoiceStoppedBit | platform::gf1::VoiceStopBit;
inline constexpr std::uint8_t RampStop = platform::gf1::RampStoppedBit | platform::gf1::RampStopBit;
inline constexpr std::uint8_t RampUp = 0x00;
inline constexpr std::uint8_t RampDown = platform::gf1::RampDecreasingBit;

// A DRAM byte address in the register form: high word = address >> 7,
// low word = (address mod 128) << 9 (fraction bits zero).
struct GusAddressWords {
	std::uint16_t high;
	std::uint16_t low;
};

constexpr GusAddressWords GusAddressForm(std::uint32_t address)
{
	using namespace platform::gf1;
	return GusAddressWords{
	    static_cast<std::uint16_t>(address >> LocationLowAddressBits),
	    static_cast<std::uint16_t>((address & ((1u << LocationLowAddressBits) - 1)) << LocationFractionBits)};
}

// The address the player reads back from the two words, modulo 65536.
constexpr std::uint16_t GusAddressFromForm(std::uint16_t high, std::uint16_t low)
{
	using namespace platform::gf1;
	return static_cast<std::uint16_t>((high << LocationLowAddressBits) | (low >> LocationFractionBits));
}

// The register operations on the card's ports.
class GusPorts {
public:
	explicit GusPorts(platform::Machine& pc) : pc_(pc) {}

	void SelectVoice(std::uint8_t voice) { pc_.Out8(platform::gf1::VoiceSelectPort, voice); }
	void SelectRegister(std::uint8_t index) { pc_.Out8(platform::gf1::RegisterSelectPort, index); }
	void Write8(std::uint8_t index, std::uint8_t value)
	{
		SelectRegister(index);
		pc_.Out8(platform::gf1::DataHighPort, value);
	}
	void Write16(std::uint8_t index, std::uint16_t value)
	{
		SelectRegister(index);
		pc_.Out16(platform::gf1::DataLowPort, value);
	}
	std::uint8_t Read8(std::uint8_t index)
	{
		SelectRegister(index);
		return pc_.In8(platform::gf1::DataHighPort);
	}
	std::uint16_t Read16(std::uint8_t index)
	{
		SelectRegister(index);
		return pc_.In16(platform::gf1::DataLowPort);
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
		pc_.Out8(platform::gf1::DramDataPort, value);
	}
	void WriteMixControl(std::uint8_t value) { pc_.Out8(platform::gf1::MixControlPort, value); }
	std::uint8_t ReadIrqStatus() { return pc_.In8(platform::gf1::IrqStatusPort); }
	// Six reads of the base port: time for the card to take a write.
	void GusDelay()
	{
		for (int i = 0; i < 6; ++i) {
			pc_.In8(platform::gf1::MixControlPort);
		}
	}

private:
	platform::Machine& pc_;
};

} // namespace music
