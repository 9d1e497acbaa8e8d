// Player set-up, timer and shutdown.

#include "music/player.h"
#include "music/player_tables.h"
#include "platform/core/pit_ports.h"

namespace music {
namespace {

constexpr std::uint8_t TimerVector = 0x08;
constexpr std::uint8_t PitChannel0Square = 0x36; // channel 0, low then high byte, mode 3, binary
constexpr std::uint16_t PlayerDivisor = 0x04A9;  // 1193182 / 1193: about 1000 interrupts per second
constexpr std::uint32_t StartTicksPerSecond = 50;
constexpr std::uint8_t ActiveVoices20 = 0xD3;
constexpr std::uint8_t CardVoices = 32;
constexpr std::uint8_t PlayedVoices = 20;
constexpr std::uint8_t RampRate = 0x3F;
constexpr std::uint8_t MixLineOut = 1;
constexpr std::uint8_t MixAllOff = 3;
constexpr std::uint32_t AmigaClock = 3579364;

} // namespace

std::uint32_t TickIncrementFor(std::uint32_t ticks_per_second)
{
	// For 50 ticks, 3276800 / 1000 gives high 3276, remainder 800, and low 52428, together
	// 0x0CCCCCCC. The products stay within 32 bits up to 65535, but the result only fits below
	// 1000 ticks.
	const std::uint32_t high = ticks_per_second * 65536 / 1000;
	const std::uint32_t remainder = ticks_per_second * 65536 % 1000;
	const std::uint32_t low = remainder * 65536 / 1000;
	return (high << 16) | low;
}

void Player::PlayerInit()
{
	BuildFreqTable();
	ResetCard();
}

void Player::BuildFreqTable()
{
	// The Frequency Control value of each period for the card's output rate
	// with 20 voices, rounded half up.
	for (std::uint32_t p = 108; p < PeriodCount; ++p) {
		const std::uint32_t q = AmigaClock / p;
		std::uint32_t v = q * 100 / 3030;
		// Period 856 gives q = 4181, and 418100 / 3030 is 137 with remainder 2990, so the entry
		// becomes 138. Entries below period 108 stay 0.
		if (q * 100 % 3030 >= 1515) {
			++v;
		}
		FreqTable[p] = static_cast<std::uint16_t>(v);
	}
}

void Player::ResetCard()
{
	gus_.Write8(gus::Reset, 0);
	gus_.GusDelay();
	gus_.Write8(gus::Reset, 1);
	gus_.GusDelay();
	gus_.Write8(gus::DramDmaControl, 0);
	gus_.Write8(gus::TimerControl, 0);
	gus_.Write8(gus::SamplingControl, 0);
	// BuildFreqTable's divisor assumes 20 active voices; another count changes the card's output
	// rate and with it every pitch.
	gus_.Write8(gus::ActiveVoices, ActiveVoices20);

	// Reading these registers acknowledges pending card interrupts, so the values are dropped. It
	// runs again after the voices are stopped, before interrupts are enabled.
	const auto clear_status = [this] {
		gus_.Read8(gus::DramDmaControl);
		gus_.Read8(gus::SamplingControl);
		gus_.Read8(gus::ReadIrqSource);
	};
	gus_.ReadIrqStatus();
	clear_status();
	for (int v = CardVoices - 1; v >= 0; --v) {
		gus_.SelectVoice(static_cast<std::uint8_t>(v));
		gus_.Write8(gus::VoiceControl, VoiceStop);
		gus_.Write8(gus::VolumeControl, RampStop);
	}
	clear_status();
	// Bit 0 keeps the card out of reset; bits 1 and 2 enable its output and interrupts.
	gus_.Write8(gus::Reset, 7);
	for (std::uint8_t v = 0; v < PlayedVoices; ++v) {
		gus_.SelectVoice(v);
		gus_.Write8(gus::VolumeRampRate, RampRate);
		gus_.Write16(gus::CurrentVolume, SilenceValue);
	}
}

void Player::PlayerDefaults()
{
	// A full row count and a speed counter of 1 make the first Tick read a row and fetch the
	// pattern at order 0.
	Row = RowsPerPattern;
	OrderPosition = 0;
	Speed = 6;
	SpeedCounter = 1;
}

void Player::PlayerStart()
{
	// Held off until the end, so PlayerInterrupt cannot run with the vector, timer and counters
	// half set.
	pc_.DisableInterrupts();
	ChainCounter = ChainInterval;
	for (std::uint16_t c = 0; c < ChannelCount; ++c) {
		Channels[c].freqValue = 0;
		Channels[c].volume = 0;
	}
	OldTimerVector = pc_.GetVector(TimerVector);
	pc_.SetVector(TimerVector, platform::InterruptVector::Of<&Player::PlayerInterrupt>(this));
	// The mode byte must come first, then the divisor's low byte A9h and high byte 04h.
	pc_.Out8(platform::pit::ModePort, PitChannel0Square);
	pc_.Out8(platform::pit::Channel0Port, static_cast<std::uint8_t>(PlayerDivisor));
	pc_.Out8(platform::pit::Channel0Port, static_cast<std::uint8_t>(PlayerDivisor >> 8));
	TickIncrement = TickIncrementFor(StartTicksPerSecond);
	TickAccumulator = 0;
	// Already past the ramp and voice phases at 4 and 5, so neither runs before the first tick
	// resets the counter.
	PhaseCounter = 20;
	gus_.WriteMixControl(MixLineOut);
	pc_.EnableInterrupts();
}

void Player::PlayerStop()
{
	pc_.DisableInterrupts();
	gus_.WriteMixControl(MixAllOff);
	pc_.Out8(platform::pit::ModePort, PitChannel0Square);
	// The timer counts a divisor of 0 as 65536, which restores the system's 18.2 interrupts per
	// second.
	pc_.Out8(platform::pit::Channel0Port, 0);
	pc_.Out8(platform::pit::Channel0Port, 0);
	pc_.SetVector(TimerVector, OldTimerVector);
	pc_.EnableInterrupts();
	// With the old vector back, PlayerInterrupt can no longer select another voice between these
	// writes.
	for (int v = PlayedVoices - 1; v >= 0; --v) {
		gus_.SelectVoice(static_cast<std::uint8_t>(v));
		gus_.Write8(gus::VoiceControl, VoiceStop);
		gus_.Write8(gus::VolumeControl, RampStop);
	}
}

} // namespace music
