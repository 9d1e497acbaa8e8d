#pragma once

// A module that keeps every channel busy, for the player's and the card's
// speed: looping samples, a note on each channel every other row and an
// effect that works on every tick (vibrato, volume slide, arpeggio,
// portamento), in two patterns that alternate over the order list.

#include "tests/music/fixture_module.h"

#include <array>
#include <string>

namespace bench {

inline music_test::FixtureModule BusyModule(int channels, int orders)
{
	music_test::FixtureModule module(channels == 4 ? "M.K." : std::to_string(channels) + "CHN", channels);
	constexpr int Samples = 4;
	constexpr int Rows = 64;
	for (int s = 1; s <= Samples; ++s) {
		music_test::FixtureSample sample = music_test::Plain(static_cast<std::uint16_t>(1000 + 500 * s), 48);
		sample.loop_start = 0;
		sample.loop_length = sample.words;
		module.Sample(s, sample);
	}
	std::vector<std::uint8_t> order_list;
	for (int o = 0; o < orders; ++o) {
		order_list.push_back(static_cast<std::uint8_t>(o % 2));
	}
	module.Song(static_cast<std::uint8_t>(orders), 0, order_list);
	static constexpr std::array<int, 8> Periods = {428, 381, 339, 320, 285, 254, 226, 214};
	// Effect and parameter pairs that each change the voice on every tick.
	static constexpr std::array<std::array<int, 2>, 4> Effects = {{{0x4, 0x46}, {0xA, 0x02}, {0x0, 0x37}, {0x1, 0x01}}};
	for (int pattern = 0; pattern < 2; ++pattern) {
		for (int row = 0; row < Rows; ++row) {
			for (int c = 0; c < channels; ++c) {
				const auto& effect = Effects[static_cast<std::size_t>((c + pattern) % 4)];
				music_test::Cell cell{0, 0, effect[0], effect[1]};
				if ((row + c) % 2 == 0) {
					cell.sample = 1 + (c + row / 2) % Samples;
					cell.period = Periods[static_cast<std::size_t>((row / 2 + c * 3 + pattern) % 8)];
				}
				module.Put(pattern, row, c, cell);
			}
		}
	}
	return module;
}

} // namespace bench
