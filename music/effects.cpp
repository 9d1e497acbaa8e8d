// The effects of a pattern cell: the handler run at the row's tick and the
// one run at each later tick of the row. They change only the channel
// record and the song position; the voice update carries the result to the
// card.

#include "music/player.h"
#include "music/player_tables.h"

#include <algorithm>

namespace music {

void Player::TickZeroEffect(ChannelRecord& channel)
{
	switch (channel.effect) {
	case 0x0: // arpeggio, also with parameter 0
		ArpeggioSetUp(channel);
		break;
	case 0x3: // tone portamento: speed memory
		break;
	case 0x4: // vibrato: depth and speed memory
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
		case 0x1: // fine slide up
			break;
		case 0x2: // fine slide down
			break;
		case 0xA: // fine volume up
			break;
		case 0xB: // fine volume down
			break;
		default: // the others act on later ticks or not at all
			break;
		}
		break;
	case 0xF: // speed or tempo
		SpeedOrTempo(channel);
		break;
	default: // 1, 2, 5, 6, A act on later ticks; 7 and 8 not at all
		break;
	}
}

void Player::LaterTickEffect(ChannelRecord& channel)
{
	switch (channel.effect) {
	case 0x0: // arpeggio
		break;
	case 0x1: // slide up
		break;
	case 0x2: // slide down
		break;
	case 0x3: // tone portamento
		break;
	case 0x4: // vibrato
		break;
	case 0x5: // volume slide, then tone portamento
		break;
	case 0x6: // volume slide, then vibrato
		break;
	case 0xA: // volume slide
		break;
	case 0xE:
		switch (channel.param >> 4) {
		case 0x9: // retrigger
			break;
		case 0xC: // note cut
			break;
		case 0xD: // note delay
			break;
		default:
			break;
		}
		break;
	default: // the others act at the row's tick only, or not at all
		break;
	}
}

// Where the next voice update places the voice: xx pages of 256 bytes into
// the sample, at most its last byte.
void Player::SampleOffset(ChannelRecord& channel)
{
	channel.startOffset = static_cast<std::uint16_t>(channel.param * 256);
	if (channel.startOffset >= channel.sampleEnd) {
		channel.startOffset = channel.sampleEnd != 0 ? static_cast<std::uint16_t>(channel.sampleEnd - 1) : 0;
	}
}

// The row ends the pattern; the next one starts at row 10x + y (the
// parameter read as two decimal digits, at most 63).
void Player::PatternBreak(const ChannelRecord& channel)
{
	Row = RowsPerPattern - 1;
	const std::uint8_t v = channel.param >= 0x64 ? 0x63 : channel.param;
	BreakRow = static_cast<std::uint16_t>((v >> 4) * 10 + (v & 0x0F));
}

// 1..31 ticks a row, from this row on; 32..255 a tempo of 2xx/5 ticks a
// second; 0 nothing.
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

// The arpeggio's three periods from the channel's note: base, +x and +y
// semitones, at most the highest note.
void Player::ArpeggioSetUp(ChannelRecord& channel)
{
	const int note = NoteOfPeriod(channel.period);
	const auto& row = PeriodTable[channel.finetune];
	const int last = NoteCount - 1;
	channel.arpPeriods = {row[static_cast<std::size_t>(note)],
	                      row[static_cast<std::size_t>(std::min(note + (channel.param >> 4), last))],
	                      row[static_cast<std::size_t>(std::min(note + (channel.param & 0x0F), last))]};
}

} // namespace music
