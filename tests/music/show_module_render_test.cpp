// The show's module through our player and the emulated card beside
// openmpt123's render: the same song length and tempo, and the same pitch for
// every note of a pitched sample on a row whose effect leaves the pitch alone
// (arpeggio, slides, portamento, vibrato and the fine slides depart by design
// and have their own tests). Each channel is rendered alone, the song-position
// effects of the others kept. Skipped when openmpt123 is not installed.

#include "music/player_tables.h"
#include "tests/music/openmpt_render.h"
#include "tests/support/temp_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <set>

namespace music_test {
namespace {

constexpr int Channels = 4;
constexpr std::size_t PatternsAt = 1084;

std::vector<std::uint8_t> ShowModule()
{
	std::ifstream in(std::string(QOLM_DATA_DIR) + "/QOLM\u00A0!.003", std::ios::binary);
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int PatternCount(const std::vector<std::uint8_t>& module)
{
	int highest = 0;
	for (int i = 0; i < 128; ++i) {
		highest = std::max<int>(highest, module[952 + static_cast<std::size_t>(i)]);
	}
	return highest + 1;
}

std::size_t CellIndex(int pattern, int row, int channel)
{
	return PatternsAt + static_cast<std::size_t>(((pattern * 64 + row) * Channels + channel) * 4);
}

// The module with every channel but `keep` emptied, except for their
// speed, tempo, break and jump effects.
std::vector<std::uint8_t> Solo(std::vector<std::uint8_t> module, int keep)
{
	const int patterns = PatternCount(module);
	for (int p = 0; p < patterns; ++p) {
		for (int row = 0; row < 64; ++row) {
			for (int c = 0; c < Channels; ++c) {
				std::uint8_t* cell = &module[CellIndex(p, row, c)];
				const int effect = cell[2] & 0x0F;
				if (c == keep) {
					continue;
				}
				cell[0] = 0;
				cell[1] = 0;
				cell[2] = static_cast<std::uint8_t>(effect);
				if (effect != 0xB && effect != 0xD && effect != 0xF) {
					cell[2] = 0;
					cell[3] = 0;
				}
			}
		}
	}
	return module;
}

// A pitched sample: one that loops, and the length in bytes of the cycle
// its loop repeats (the smallest lag of high self-similarity); 0 for others.
std::array<int, 32> SampleCycles(const std::vector<std::uint8_t>& module)
{
	std::array<int, 32> cycles{};
	std::size_t data = PatternsAt + static_cast<std::size_t>(PatternCount(module)) * Channels * 256;
	for (int s = 1; s <= 31; ++s) {
		const std::uint8_t* record = &module[20 + 30 * static_cast<std::size_t>(s - 1)];
		const std::size_t length = (record[22] << 8 | record[23]) * 2u;
		const std::size_t loop_start = (record[26] << 8 | record[27]) * 2u;
		const std::size_t loop_length = (record[28] << 8 | record[29]) * 2u;
		if (length > 4 && loop_length > 2 && data + length <= module.size()) {
			const std::size_t n = std::min<std::size_t>(loop_length, 2048);
			auto at = [&](std::size_t i) {
				return static_cast<double>(static_cast<std::int8_t>(module[data + loop_start + i]));
			};
			for (std::size_t lag = 8; lag < n / 2; ++lag) {
				double xy = 0, xx = 0, yy = 0;
				for (std::size_t i = 0; i + lag < n; ++i) {
					xy += at(i) * at(i + lag);
					xx += at(i) * at(i);
					yy += at(i + lag) * at(i + lag);
				}
				if (xx > 0 && yy > 0 && xy / std::sqrt(xx * yy) > 0.95) {
					cycles[static_cast<std::size_t>(s)] = static_cast<int>(lag);
					break;
				}
			}
		}
		if (length > 4) {
			data += length;
		}
	}
	return cycles;
}

// The lag (in frames, between samples by a parabola) of the highest
// normalised self-similarity within 3 % of `expected`, and that similarity.
struct Lag {
	double frames = 0;
	double similarity = 0;
};
Lag BestLag(const std::vector<int>& x, double expected)
{
	const auto low = static_cast<std::size_t>(std::floor(expected / 1.03));
	const auto high = static_cast<std::size_t>(std::ceil(expected * 1.03));
	if (x.size() <= 2 * high + 2 || low < 2) {
		return {};
	}
	const std::size_t n = x.size() - high - 1;
	auto similarity = [&](std::size_t lag) {
		double xy = 0, xx = 0, yy = 0;
		for (std::size_t i = 0; i < n; ++i) {
			xy += static_cast<double>(x[i]) * x[i + lag];
			xx += static_cast<double>(x[i]) * x[i];
			yy += static_cast<double>(x[i + lag]) * x[i + lag];
		}
		return xx > 0 && yy > 0 ? xy / std::sqrt(xx * yy) : 0.0;
	};
	std::size_t best = low;
	double best_r = -1;
	for (std::size_t lag = low; lag <= high; ++lag) {
		if (const double r = similarity(lag); r > best_r) {
			best_r = r;
			best = lag;
		}
	}
	const double a = similarity(best - 1), c = similarity(best + 1);
	const double bend = a - 2 * best_r + c;
	const double shift = bend < 0 ? 0.5 * (a - c) / bend : 0;
	return {static_cast<double>(best) + std::clamp(shift, -0.5, 0.5), best_r};
}

// Effects that leave the row's note at its period for the whole row.
bool LeavesPitch(const std::uint8_t* cell)
{
	const int effect = cell[2] & 0x0F;
	const int sub = cell[3] >> 4;
	if (effect == 0) {
		return cell[3] == 0;
	}
	return effect == 0xA || effect == 0xB || effect == 0xC || effect == 0xD || effect == 0xF ||
	       (effect == 0xE && (sub == 0xA || sub == 0xB));
}

TEST(ShowModuleRender, SameLengthTempoAndPitchesAsOpenmpt)
{
	if (!OpenmptInstalled()) {
		GTEST_SKIP() << "openmpt123 is not installed";
	}
	const std::vector<std::uint8_t> module = ShowModule();
	ASSERT_GT(module.size(), PatternsAt);
	const std::array<int, 32> cycles = SampleCycles(module);
	// Our interrupts come at 1193182 / 1193 a second, not 1000: every tick
	// is that much shorter than theirs.
	const double their_per_our_second = 1193182.0 / 1193.0 / 1000.0;

	int compared = 0;
	int agreed = 0;
	double largest = 0; // cents between the players among the agreeing notes
	std::vector<std::string> disagreements;
	for (int channel = 0; channel < Channels; ++channel) {
		SCOPED_TRACE(channel);
		const std::filesystem::path file = test_support::TempPath("solo.mod");
		const std::vector<std::uint8_t> solo = Solo(module, channel);
		{
			std::ofstream out(file, std::ios::binary);
			out.write(reinterpret_cast<const char*>(solo.data()), static_cast<std::streamsize>(solo.size()));
		}
		PlayerRig rig(FixtureModule(), {}, SIZE_MAX, false);
		std::filesystem::copy_file(file, rig.folder() / ModuleName, std::filesystem::copy_options::overwrite_existing);
		const double their_song = TheirSongSeconds(file);
		ASSERT_GT(their_song, 60);
		std::vector<RowRead> rows;
		const Render ours = RenderOurs(rig, their_song + 1, &rows);

		// The song ends where a row would be read a second time.
		std::set<std::pair<int, int>> seen;
		std::size_t song_rows = 0;
		while (song_rows < rows.size() &&
		       seen.insert({rows[song_rows].position.orderPosition, rows[song_rows].position.row}).second) {
			++song_rows;
		}
		ASSERT_LT(song_rows, rows.size());
		const double first = rows.front().at_s;
		const double our_song = (rows[song_rows].at_s - first) * their_per_our_second;
		EXPECT_NEAR(our_song, their_song, 0.03) << "song length";
		if (channel == 0) {
			std::printf("song: ours %.3f s (%.3f s of emulated time), theirs %.3f s, %zu rows\n", our_song,
			            rows[song_rows].at_s - first, their_song, song_rows);
		}

		const Render theirs = RenderTheirs(file, 0);
		const double their_rendered = static_cast<double>(theirs.mono.size()) / theirs.rate;
		EXPECT_NEAR(their_rendered, their_song, 0.2);

		int sample = 0;
		const auto& freq = [&](int p) { return rig.player.freqTable(p); };
		for (std::size_t i = 0; i < song_rows; ++i) {
			const RowRead& read = rows[i];
			const std::uint8_t* cell = &module[CellIndex(read.position.pattern, read.position.row, channel)];
			const int s = (cell[0] & 0xF0) | (cell[2] >> 4);
			if (s != 0 && s <= 31) {
				sample = s;
			}
			const int period = (cell[0] & 0x0F) << 8 | cell[1];
			if (period == 0 || sample == 0 || cycles[static_cast<std::size_t>(sample)] == 0 || !LeavesPitch(cell)) {
				continue;
			}
			const int finetune = module[20 + 30 * static_cast<std::size_t>(sample - 1) + 24] & 0x0F;
			const int played = music::PeriodTable[static_cast<std::size_t>(finetune)]
			                                     [music::NoteOfPeriod(static_cast<std::uint16_t>(period))];
			const double cycle = cycles[static_cast<std::size_t>(sample)];
			// Our card steps Frequency Control / 2 / 512 bytes a frame; theirs
			// TheirClock / period bytes a second.
			const double our_lag = cycle * 512 / (freq(played) >> 1);
			const double their_lag = theirs.rate * cycle * played / TheirClock;
			// 15 to 55 ms into the note: its start has settled, the row lasts on.
			const double ours_at = read.at_s + 5 * InterruptSeconds + 0.015;
			const double theirs_at = (read.at_s - first) * their_per_our_second + 0.015;
			if (i + 1 < rows.size() && rows[i + 1].at_s < read.at_s + 0.06) {
				continue;
			}
			const Lag a = BestLag(ours.Between(ours_at, ours_at + 0.04), our_lag);
			const Lag b = BestLag(theirs.Between(theirs_at, theirs_at + 0.04), their_lag);
			if (a.similarity < 0.8 && b.similarity < 0.8) {
				continue; // silent in both (a volume of 0)
			}
			++compared;
			const double our_error = Cents(our_lag, a.frames);
			const double their_error = Cents(their_lag, b.frames);
			// The sample's cycle need not be a whole number of bytes, so each
			// error may be some cents off the note; the two players' errors
			// agree within half a period step, so both play the same period
			// (at high pitches a cycle spans few frames and the estimate over
			// 40 ms is good to a few cents only).
			const double half_step = Cents(played + 0.5, played);
			if (a.similarity >= 0.8 && b.similarity >= 0.8 &&
			    std::abs(our_error - their_error) <= std::max(3.0, half_step)) {
				++agreed;
				largest = std::max(largest, std::abs(our_error - their_error));
			} else if (disagreements.size() < 20) {
				char text[200];
				std::snprintf(text, sizeof text,
				              "channel %d order %d row %d sample %d period %d: ours %+.1f cents (%.2f), theirs %+.1f "
				              "cents (%.2f)",
				              channel, read.position.orderPosition, read.position.row, sample, played, our_error,
				              a.similarity, their_error, b.similarity);
				disagreements.push_back(text);
			}
		}
	}
	std::printf("notes compared %d, the same pitch %d, at most %.2f cents apart\n", compared, agreed, largest);
	for (const std::string& d : disagreements) {
		std::printf("  %s\n", d.c_str());
	}
	EXPECT_GT(compared, 500);
	EXPECT_EQ(agreed, compared);
}

} // namespace
} // namespace music_test
