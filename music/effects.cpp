// The effects of a pattern cell: the handler run at the row's tick and the
// one run at each later tick of the row. They change only the channel
// record and the song position; the voice update carries the result to the
// card.

#include "music/player.h"
#include "music/player_tables.h"
#include "music/vibrato_sine.h"

#include <algorithm>

namespace music {
namespace {

// The lowest and the highest period of the channel's finetune row: its last
// and its first note.
int RowMinimum(const ChannelRecord& channel)
{
	return PeriodTable[channel.finetune][NoteCount - 1];
}
int RowMaximum(const ChannelRecord& channel)
{
	return PeriodTable[channel.finetune][0];
}

// The period `by` lower (higher pitch), raised to the row minimum if below
// it; and `by` higher, lowered to the row maximum if above it.
std::uint16_t PeriodUp(const ChannelRecord& channel, int by)
{
	return static_cast<std::uint16_t>(std::max(channel.period - by, RowMinimum(channel)));
}
std::uint16_t PeriodDown(const ChannelRecord& channel, int by)
{
	return static_cast<std::uint16_t>(std::min(channel.period + by, RowMaximum(channel)));
}

// A channel with period 0 (cut, or no note yet) is silent. Pitch effects
// leave it so: sliding from 0 would clamp to the row and start a tone that
// no note asked for.
bool Silent(const ChannelRecord& channel)
{
	return channel.period == 0;
}

// Volume by x - y, both nibbles counting, kept in 0..63. There is no
// parameter memory: a zero parameter slides by zero, as the music expects.
void VolumeSlideBy(ChannelRecord& channel, std::uint8_t param)
{
	const int volume = channel.volume + (param >> 4) - (param & 0x0F);
	channel.volume = static_cast<std::uint16_t>(std::clamp(volume, 0, 63));
}

} // namespace

void Player::TickZeroEffect(ChannelRecord& channel)
{
	const std::uint8_t y = channel.param & 0x0F;
	switch (channel.effect) {
	case 0x0: // arpeggio, also with parameter 0
		ArpeggioSetUp(channel);
		break;
	case 0x3: // tone portamento: speed memory
		if (channel.param == 0) {
			channel.param = channel.portaSpeed;
		}
		channel.portaSpeed = channel.param;
		break;
	case 0x4: // vibrato: depth and speed memory
		VibratoMemory(channel);
		break;
	case 0x9: // sample offset
		SampleOffset(channel);
		break;
	case 0xB: // position jump: the row ends the pattern, the song goes on at order xx
		Row = RowsPerPattern - 1;
		OrderPosition = channel.param;
		break;
	case 0xC: // set volume
		channel.volume = std::min<std::uint16_t>(channel.param, 63);
		break;
	case 0xD: // pattern break
		PatternBreak(channel);
		break;
	case 0xE:
		switch (channel.param >> 4) {
		case 0x1: // fine slide up; the pitch is heard once freqValue is next formed from the period
			if (!Silent(channel)) {
				channel.period = PeriodUp(channel, y);
			}
			break;
		case 0x2: // fine slide down, heard likewise
			if (!Silent(channel)) {
				channel.period = PeriodDown(channel, y);
			}
			break;
		case 0xA: // fine volume up
			channel.volume = static_cast<std::uint16_t>(std::min(channel.volume + y, 63));
			break;
		case 0xB: // fine volume down
			channel.volume = static_cast<std::uint16_t>(std::max(channel.volume - y, 0));
			break;
		default: // 9, C and D act on later ticks; 0, 3..8, E and F not at all
			break;
		}
		break;
	case 0xF: // speed or tempo
		SpeedOrTempo(channel);
		break;
	default: // 1, 2, 5, 6 and A act on later ticks; 7 and 8 not at all
		break;
	}
}

void Player::LaterTickEffect(ChannelRecord& channel)
{
	const std::uint8_t y = channel.param & 0x0F;
	switch (channel.effect) {
	case 0x0: // arpeggio
		channel.freqValue = FreqTable[channel.arpPeriods[channel.arpStep]];
		break;
	case 0x1: // slide up
		SlideUp(channel);
		break;
	case 0x2: // slide down
		SlideDown(channel);
		break;
	case 0x3: // tone portamento
		SlideToTarget(channel, channel.param);
		break;
	case 0x4: // vibrato
		Vibrato(channel, channel.param >> 4, y);
		break;
	case 0x5: // volume slide, then tone portamento
		VolumeSlideBy(channel, channel.param);
		SlideToTarget(channel, channel.portaSpeed);
		break;
	case 0x6: // volume slide, then vibrato
		VolumeSlideBy(channel, channel.param);
		Vibrato(channel, channel.vibratoSpeed >> 4, channel.vibratoDepth);
		break;
	case 0xA: // volume slide: up by x, else down by y
		if ((channel.param >> 4) != 0) {
			channel.volume = static_cast<std::uint16_t>(std::min(channel.volume + (channel.param >> 4), 63));
		} else {
			channel.volume = static_cast<std::uint16_t>(std::max(channel.volume - y, 0));
		}
		break;
	case 0xE:
		// The row's tick count is compared as a byte.
		if ((channel.tickInRow & 0xFF) != y) {
			break;
		}
		switch (channel.param >> 4) {
		case 0x9: // retrigger: again every y ticks
			channel.tickInRow = 0;
			channel.trigger = TriggerNote;
			break;
		case 0xC: // note cut: the voice stops advancing, its volume stays
			channel.period = 0;
			channel.freqValue = 0;
			break;
		case 0xD: // note delay: the note the row held back starts now
			channel.trigger = TriggerNote;
			channel.vibratoPos = 0;
			channel.period = channel.portaTarget;
			channel.freqValue = FreqTable[channel.portaTarget];
			break;
		default:
			break;
		}
		break;
	default: // the others act at the row's tick only, or not at all
		break;
	}
}

// The arpeggio's three periods from the channel's note: base, +x and +y
// semitones, at most the highest note. The note is looked up among the
// finetune-0 periods whatever the channel's row, so on some negative
// finetunes the base is a semitone below the note played at the row's tick:
// the music was written to that sound.
void Player::ArpeggioSetUp(ChannelRecord& channel)
{
	if (Silent(channel)) {
		channel.arpPeriods = {0, 0, 0};
		return;
	}
	const int note = NoteOfPeriod(channel.period);
	const auto& row = PeriodTable[channel.finetune];
	const int last = NoteCount - 1;
	channel.arpPeriods = {row[static_cast<std::size_t>(note)],
	                      row[static_cast<std::size_t>(std::min(note + (channel.param >> 4), last))],
	                      row[static_cast<std::size_t>(std::min(note + (channel.param & 0x0F), last))]};
}

// A zero nibble takes the remembered depth or speed; both are then
// remembered, and the parameter holds them for the later ticks.
void Player::VibratoMemory(ChannelRecord& channel)
{
	std::uint8_t depth = channel.param & 0x0F;
	std::uint8_t speed = channel.param & 0xF0;
	if (depth == 0) {
		depth = channel.vibratoDepth;
	}
	if (speed == 0) {
		speed = channel.vibratoSpeed;
	}
	channel.vibratoDepth = depth;
	channel.vibratoSpeed = speed;
	channel.param = static_cast<std::uint8_t>(speed | depth);
}

// Where the next voice update places the voice: xx pages of 256 bytes into
// the sample, at most its last byte. An empty sample has no byte to start
// at, so the offset is dropped.
void Player::SampleOffset(ChannelRecord& channel)
{
	if (channel.sampleEnd == 0) {
		return;
	}
	channel.startOffset = static_cast<std::uint16_t>(channel.param * 256);
	if (channel.startOffset >= channel.sampleEnd) {
		channel.startOffset = static_cast<std::uint16_t>(channel.sampleEnd - 1);
	}
}

// The row ends the pattern; the next one starts at row 10x + y (the
// parameter read as two decimal digits, at most 0x63). A low digit of 10..15
// can still name row 64 or 65, which the pattern lacks: that starts at row
// 0, as it would read past the pattern otherwise.
void Player::PatternBreak(const ChannelRecord& channel)
{
	Row = RowsPerPattern - 1;
	const std::uint8_t v = channel.param >= 0x64 ? 0x63 : channel.param;
	BreakRow = static_cast<std::uint16_t>((v >> 4) * 10 + (v & 0x0F));
	if (BreakRow >= RowsPerPattern) {
		BreakRow = 0;
	}
}

// 1..31 ticks a row, from this row on; 32..255 a tempo of 2xx/5 ticks a
// second, the accumulator running on; 0 nothing.
void Player::SpeedOrTempo(const ChannelRecord& channel)
{
	if (channel.param == 0) {
		return;
	}
	if (channel.param < 32) {
		Speed = channel.param;
		SpeedCounter = channel.param;
	} else {
		TickIncrement = TickIncrementFor(2u * channel.param / 5);
	}
}

// Slides 1xx and 2xx: the period moves by xx a tick, up to the end of the
// channel's row.
void Player::SlideUp(ChannelRecord& channel)
{
	if (Silent(channel)) {
		return;
	}
	channel.period = PeriodUp(channel, channel.param);
	channel.freqValue = FreqTable[channel.period];
}

void Player::SlideDown(ChannelRecord& channel)
{
	if (Silent(channel)) {
		return;
	}
	channel.period = PeriodDown(channel, channel.param);
	channel.freqValue = FreqTable[channel.period];
}

// The period moves toward portaTarget by `speed`, never past it.
void Player::SlideToTarget(ChannelRecord& channel, std::uint8_t speed)
{
	if (Silent(channel)) {
		return;
	}
	const int target = channel.portaTarget;
	if (channel.period < target) {
		channel.period = static_cast<std::uint16_t>(std::min(channel.period + speed, target));
	} else if (channel.period > target) {
		channel.period = static_cast<std::uint16_t>(std::max(channel.period - speed, target));
	}
	channel.freqValue = FreqTable[channel.period];
}

// The phase advances by 4 x speed first; the pitch is the period moved by
// a half sine of `depth` / 128 of 255, down in the first half of the cycle
// and up in the second. The period itself stays.
void Player::Vibrato(ChannelRecord& channel, int speed, int depth)
{
	if (Silent(channel)) {
		return;
	}
	channel.vibratoPos = static_cast<std::uint8_t>(channel.vibratoPos + speed * 4);
	const int delta = (VibratoSine[(channel.vibratoPos >> 2) & 31] * depth) >> 7;
	const int moved = (channel.vibratoPos & 0x80) == 0 ? channel.period - delta : channel.period + delta;
	channel.freqValue = FreqTable[std::clamp(moved, RowMinimum(channel), RowMaximum(channel))];
}

} // namespace music
