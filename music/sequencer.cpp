// The timer interrupt handler: ticks from the tempo accumulator, rows of
// the current pattern, and the two card phases after each tick.

#include "music/player.h"
#include "music/player_tables.h"
#include "platform/core/pic_ports.h"

#include <algorithm>

namespace music {
namespace {

constexpr std::uint16_t RampDownInterrupt = 4;
constexpr std::uint16_t VoiceUpdateInterrupt = 5;
constexpr std::uint8_t LastRestartPosition = 119; // a restart position from 120 on means 0
constexpr std::uint32_t CellBytes = 4;
constexpr std::uint8_t TonePortamento = 0x3;
constexpr std::uint8_t TonePortamentoVolumeSlide = 0x5;
constexpr std::uint8_t FirstFreqResetEffect = 0x7;
constexpr std::uint8_t Extended = 0xE;
constexpr std::uint8_t NoteCut = 0xC;
constexpr std::uint8_t NoteDelay = 0xD;

} // namespace

void Player::PlayerInterrupt()
{
	pc_.Out8(platform::pic::CommandPort, platform::pic::EndOfInterrupt);
	pc_.EnableInterrupts();

	++PhaseCounter;
	const std::uint32_t before = TickAccumulator;
	TickAccumulator += TickIncrement;
	if (TickAccumulator < before) {
		PhaseCounter = 0;
		Tick();
	} else if (PhaseCounter == RampDownInterrupt) {
		RampDownPhase();
	} else if (PhaseCounter == VoiceUpdateInterrupt) {
		VoiceUpdatePhase();
	}

	if (--ChainCounter == 0) {
		ChainCounter = ChainInterval;
		// The system's own handler ends this interrupt itself.
		if (OldTimerVector) {
			OldTimerVector();
		}
	}
}

void Player::Tick()
{
	if (--SpeedCounter == 0) {
		RowTick();
	} else {
		EffectTick();
	}
	++position_.ticksPlayed;
}

void Player::EffectTick()
{
	++position_.tick;
	for (std::uint16_t c = 0; c < ChannelCount; ++c) {
		ChannelRecord& channel = Channels[c];
		channel.prevVolume = channel.volume;
		++channel.tickInRow;
		channel.arpStep = static_cast<std::uint16_t>((channel.arpStep + 1) % 3);
		if (channel.EffectWord() != 0) {
			LaterTickEffect(channel);
		}
	}
}

void Player::RowTick()
{
	SpeedCounter = Speed;
	if (Row >= RowsPerPattern) {
		StartNextPattern();
	}
	position_.row = Row;
	position_.tick = 0;
	++position_.rowsPlayed;
	// A cell outside the loaded pattern data (no module loaded, or a row
	// past the last pattern) reads as an empty cell.
	const std::span<std::uint8_t> patterns =
	    PatternMemory != 0 ? pc_.Memory(PatternMemory).first(pattern_bytes_loaded_) : std::span<std::uint8_t>{};
	for (std::uint16_t c = 0; c < ChannelCount; ++c) {
		const std::size_t at = RowPointer + CellBytes * c;
		std::array<std::uint8_t, CellBytes> cell{};
		if (at + CellBytes <= patterns.size()) {
			std::copy_n(&patterns[at], CellBytes, cell.begin());
		}
		CellSteps(Channels[c], cell.data());
	}
	++Row;
	RowPointer += CellBytes * ChannelCount;
}

void Player::StartNextPattern()
{
	if (OrderPosition >= SongLength) {
		OrderPosition = RestartPosition <= LastRestartPosition ? RestartPosition : 0;
	}
	const std::uint8_t pattern = OrderTable[OrderPosition];
	RowPointer = std::uint32_t{pattern} * ChannelCount * 256 + std::uint32_t{BreakRow} * ChannelCount * CellBytes;
	position_.orderPosition = OrderPosition;
	position_.pattern = pattern;
	Row = BreakRow;
	BreakRow = 0;
	++OrderPosition;
}

void Player::CellSteps(ChannelRecord& channel, const std::uint8_t* cell)
{
	channel.prevVolume = channel.volume;

	// Sample numbers above 31 name no sample and count as none.
	const auto s = static_cast<std::uint16_t>((cell[0] & 0xF0) + (cell[2] >> 4));
	if (s != 0 && s <= SampleCount) {
		const SampleInfo& info = SampleTable[s - 1];
		channel.prevSample = channel.sample;
		channel.sample = s;
		channel.volume = std::min<std::uint16_t>(info.defaultVolume, 63);
		channel.trigger = TriggerSample;
		channel.dramStart = info.dramStart;
		channel.finetune = info.finetune;
		channel.loopStart = info.loopStart;
		channel.loopLength = info.loopLength;
		channel.sampleEnd = info.length;
		channel.voiceMode = VoiceModeOnce;
		if (channel.loopLength > 2) {
			channel.voiceMode = VoiceModeLooped;
			if (std::uint32_t{channel.loopStart} + channel.loopLength <= channel.sampleEnd) {
				channel.sampleEnd = static_cast<std::uint16_t>(channel.loopStart + channel.loopLength);
			}
		}
	}

	const std::uint8_t effect = cell[2] & 0x0F;
	const std::uint8_t param = cell[3];
	const bool extended_cut_or_delay = effect == Extended && ((param >> 4) == NoteCut || (param >> 4) == NoteDelay);

	const auto p = static_cast<std::uint16_t>((cell[0] & 0x0F) * 256 + cell[1]);
	if (p != 0) {
		const std::uint16_t q = PeriodTable[channel.finetune][NoteOfPeriod(p)];
		channel.portaTarget = q;
		if (effect == TonePortamento || effect == TonePortamentoVolumeSlide) {
			// The note is only the portamento's target.
		} else if (effect == Extended && (param >> 4) == NoteDelay && (param & 0x0F) >= 1) {
			channel.trigger = TriggerIdle; // the delay's later tick starts it
		} else {
			channel.trigger = TriggerNote;
			channel.vibratoPos = 0;
			channel.period = q;
			channel.freqValue = FreqTable[q];
		}
	}

	channel.arpStep = 0;
	channel.effect = effect;
	channel.param = param;
	// Effects from 7 up end a pitch left over from arpeggio or vibrato.
	if (effect >= FirstFreqResetEffect && !extended_cut_or_delay) {
		channel.freqValue = FreqTable[channel.period];
	}
	TickZeroEffect(channel);
	channel.tickInRow = 0;
}

} // namespace music
