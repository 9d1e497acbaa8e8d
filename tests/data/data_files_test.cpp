/*
 * Checks the properties that the committed data files must have for their users, by reading each
 * file whole and inspecting its bytes. The font, reveal palette, leaflet background and module
 * each get tests of their layout and value ranges. ReadBytes yields an empty vector for a file
 * that cannot be opened, so most tests assert a size before they index. The two module tests both
 * derive the pattern count from the order table, because the sample data starts where the patterns
 * end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "reveal/reveal_palette.h"
#include "tests/data/data_file.h"
#include "tools/datagen/bios_palette.h"

using qolm_test::DataPath;
using qolm_test::ReadBytes;

TEST(DataFiles, HaveTheirSizes)
{
	const std::pair<const char*, std::size_t> files[] = {
	    {"001", 64000}, {"002", 64000}, {"004", 37050}, {"005", 64000}};
	for (const auto& [extension, size] : files) {
		EXPECT_EQ(ReadBytes(DataPath(extension)).size(), size) << extension;
	}
}

TEST(TitleFont, RecordsHoldAntialiasedGlyphsAndZeroTails)
{
	const auto font = ReadBytes(DataPath("004"));
	ASSERT_EQ(font.size(), 78u * 475u);
	// Records lie end to end, so glyph 2 starts at byte 950. In each, bytes 0 to 449 are pixels
	// and the last 25 must be zero.
	for (int g = 0; g < 78; ++g) {
		const auto* record = font.data() + g * 475;
		int lit = 0, between = 0;
		for (int i = 0; i < 450; ++i) {
			ASSERT_LE(record[i], 14) << "glyph " << g;
			lit += record[i] > 0;
			// Values strictly between 0 and 14 are the grey steps of an antialiased edge; a
			// two-valued glyph would leave this count at 0.
			between += record[i] > 0 && record[i] < 14;
		}
		EXPECT_TRUE(std::all_of(record + 450, record + 475, [](std::uint8_t b) { return b == 0; })) << g;
		if (g == 63) {
			EXPECT_EQ(lit, 0) << "the space glyph is blank";
		} else {
			EXPECT_GT(lit, 4) << "glyph " << g << " is blank";
			EXPECT_GT(between, 0) << "glyph " << g << " has no grey edges";
		}
	}
}

TEST(RevealPicture, PaletteHasBlackAndWhiteEndsAndSixBitColours)
{
	const auto& p = reveal::RevealPalette;
	EXPECT_EQ(p[0] + p[1] + p[2], 0);
	EXPECT_EQ(p[765], 63);
	EXPECT_EQ(p[766], 63);
	EXPECT_EQ(p[767], 63);
	EXPECT_TRUE(std::all_of(p.begin(), p.end(), [](std::uint8_t c) { return c <= 63; }));
	// The picture uses many colours, not a handful.
	std::set<std::uint8_t> used;
	// Both halves share one palette, so their indexes are counted together in one set.
	for (const char* half : {"001", "002"}) {
		for (auto b : ReadBytes(DataPath(half)))
			used.insert(b);
	}
	EXPECT_GT(used.size(), 200u);
}

TEST(LeafletBackground, UsesOnlyDarkColoursThatExistWhileTheReaderRuns)
{
	// Rebuilds the colours to judge the picture by: the BIOS defaults with entries 32 to 63 and
	// six later ones replaced.
	auto palette = datagen::BiosDefaultPalette();
	palette[32] = {14, 0, 0};
	for (int i = 33; i < 64; ++i)
		palette[static_cast<std::size_t>(i)] = {0, 0, 0};
	// Sets entries 64, 96, 128, 160, 192 and 224 to reds of 21 to 56. All exceed the limit of 16
	// below, so a pixel using one of them fails, while entry 32 with its red of 14 passes.
	for (int k = 0; k < 6; ++k)
		palette[static_cast<std::size_t>(64 + 32 * k)] = {21 + 7 * k, 0, 0};
	const auto picture = ReadBytes(DataPath("005"));
	ASSERT_EQ(picture.size(), 64000u);
	for (std::size_t i = 0; i < picture.size(); ++i) {
		const int index = picture[i];
		ASSERT_FALSE(index >= 1 && index <= 31) << "pixel " << i << " uses the text's grey ramp";
		const auto& c = palette[static_cast<std::size_t>(index)];
		ASSERT_LE(std::max({c.r, c.g, c.b}), 16) << "pixel " << i << " is too bright for grey text";
	}
	// The sky is mostly plain black, not a dot pattern of two dark colours.
	const auto black = std::count_if(picture.begin(), picture.end(), [&](std::uint8_t index) {
		const auto& c = palette[index];
		return c.r + c.g + c.b == 0;
	});
	// The threshold is 38,400 pixels. Black is judged by colour, so any index whose entry is all
	// zero counts, not just index 0.
	EXPECT_GT(black, 64000 * 6 / 10);
}

namespace {

// Module words are stored high byte first: the bytes 01h 02h give 258. The caller must make sure
// that at + 1 is inside the file.
unsigned Word(const std::vector<std::uint8_t>& m, std::size_t at)
{
	return m[at] * 256u + m[at + 1];
}

} // namespace

TEST(Module, IsAFourChannelMkModuleWithinThePatternLimit)
{
	const auto m = ReadBytes(DataPath("003"));
	ASSERT_GE(m.size(), 1084u);
	EXPECT_EQ(std::string(m.begin() + 1080, m.begin() + 1084), "M.K.");
	const int songLength = m[950];
	EXPECT_GE(songLength, 1);
	EXPECT_LE(songLength, 128);
	// The order table is scanned over all 128 entries, not just songLength of them, since a
	// pattern named after the song's end still takes up space in the file. A highest number of 35
	// means 36 patterns.
	const int patterns = *std::max_element(m.begin() + 952, m.begin() + 1080) + 1;
	EXPECT_LE(patterns, 36);
	std::size_t sampleBytes = 0;
	for (int s = 0; s < 31; ++s) {
		const std::size_t at = 20 + 30 * static_cast<std::size_t>(s);
		// Lengths and loop points are stored in 16-bit words, so they are doubled to get bytes.
		const unsigned length = Word(m, at + 22) * 2, loopStart = Word(m, at + 26) * 2,
		               loopLength = Word(m, at + 28) * 2;
		EXPECT_LE(m[at + 25], 64) << "sample " << s + 1;
		// A loop length of one word, 2 bytes, is the format's mark for a sample that does not
		// loop, so its loop bounds are not checked.
		if (length > 4 && loopLength > 2) {
			EXPECT_LE(loopStart + loopLength, length) << "sample " << s + 1;
		}
		sampleBytes += length;
	}
	EXPECT_GT(sampleBytes, 0u);
	// A pattern is 64 rows of four 4-byte cells, 1024 bytes. The exact sum rules out both missing
	// sample data and stray bytes at the end.
	EXPECT_EQ(m.size(), 1084u + static_cast<std::size_t>(patterns) * 1024u + sampleBytes);
	// Every cell names a sample that exists and a note of the period table's range.
	for (std::size_t at = 1084; at < 1084u + static_cast<std::size_t>(patterns) * 1024u; at += 4) {
		// The sample number is split over the cell: bytes 11h and 2Ch at offsets 0 and 2 give 10h
		// | 2h, sample 18. The low half of byte 0 belongs to the period.
		const unsigned sample = (m[at] & 0xF0u) | (m[at + 2] >> 4);
		const unsigned period = (m[at] & 0x0Fu) * 256u + m[at + 1];
		ASSERT_LE(sample, 31u);
		if (sample != 0) {
			ASSERT_GT(Word(m, 20 + 30 * (sample - 1) + 22), 1u) << "cell at " << at << " uses an empty sample";
		}
		ASSERT_TRUE(period == 0 || (period >= 113 && period <= 856)) << "cell at " << at;
	}
}

TEST(Module, LoopedSamplesHaveNoOffsetAndWrapWithoutAStep)
{
	const auto m = ReadBytes(DataPath("003"));
	ASSERT_GE(m.size(), 1084u);
	const int patterns = *std::max_element(m.begin() + 952, m.begin() + 1080) + 1;
	std::size_t at = 1084u + static_cast<std::size_t>(patterns) * 1024u;
	int looped = 0;
	for (int s = 0; s < 31; ++s) {
		const std::size_t record = 20 + 30 * static_cast<std::size_t>(s);
		const unsigned length = Word(m, record + 22) * 2, loopStart = Word(m, record + 26) * 2,
		               loopLength = Word(m, record + 28) * 2;
		// Must hold before value() reads the sample, as it indexes the file directly.
		ASSERT_LE(at + length, m.size());
		if (length > 4 && loopLength > 2) {
			++looped;
			// Sample bytes are signed: FFh is -1, not 255.
			auto value = [&](unsigned i) { return static_cast<int>(static_cast<std::int8_t>(m[at + i])); };
			double sum = 0;
			int largestStep = 0;
			for (unsigned i = loopStart; i < loopStart + loopLength; ++i) {
				sum += value(i);
				if (i + 1 < loopStart + loopLength)
					largestStep = std::max(largestStep, std::abs(value(i + 1) - value(i)));
			}
			// The mean may be at most about 2% of full scale, 2.56, away from zero.
			EXPECT_LT(std::fabs(sum / loopLength), 128 * 0.02) << "sample " << s + 1 << " has an offset";
			// Playback jumps from the loop's last byte to its first. That jump may be no larger
			// than the largest step between neighbours inside the loop, or it would stand out as a
			// click.
			const int wrap = std::abs(value(loopStart) - value(loopStart + loopLength - 1));
			EXPECT_LE(wrap, largestStep) << "sample " << s + 1 << " steps at its loop";
		}
		// Sample data is packed in record order, so the position moves on for unlooped samples
		// too.
		at += length;
	}
	EXPECT_GT(looped, 0);
}
