#pragma once

#include <array>
#include <cstdint>

namespace music {

inline constexpr int FinetuneRows = 16;
inline constexpr int NoteCount = 36;
inline constexpr std::uint16_t HighestLookupPeriod = 856;

// Amiga periods of three octaves (note 0 the lowest pitch) for each finetune:
// rows 0..7 are finetune 0..+7, rows 8..15 finetune -8..-1. The values are
// the tracker's own, odd entries included (504 at row 8, 338 at row 13).
extern const std::array<std::array<std::uint16_t, NoteCount>, FinetuneRows> PeriodTable;

// Note number 0..35 of each period 0..856: the highest note whose row-0
// period is the period or more.
extern const std::array<std::uint8_t, HighestLookupPeriod + 1> NoteLookup;

// The note of a period. Periods above 856 (the first notes of the negative
// finetune rows, or a cell's out-of-range period) count as 856, so the
// lookup never leaves the table.
inline std::uint8_t NoteOfPeriod(std::uint16_t period)
{
	return NoteLookup[period > HighestLookupPeriod ? HighestLookupPeriod : period];
}

// Card volumes for channel volumes 0..63; entry 0 is SilenceValue.
extern const std::array<std::uint16_t, 64> VolumeTable;
inline constexpr std::uint16_t SilenceValue = 0x4E20;

// Pan positions (0 left .. 15 right) of voices 0.. for 4, 6 and 8 channels.
extern const std::array<std::array<std::uint8_t, 16>, 3> PanTable;

// The format tags, tried in this order, and what each sets.
struct Signature {
	char tag[4];
	std::uint16_t channelCount;
	std::uint16_t masterVolume;
};
extern const std::array<Signature, 5> SignatureTable;

} // namespace music
