/*
 * Checks the text that the frame and event logs write, byte for byte, and the hash that the frame
 * log puts in each line. The single hash is tied to published values first; the version that
 * hashes several strings side by side is then compared with it. In the same way the logs that
 * gather frames into bursts are compared with lines made one frame at a time. The logs write into
 * string streams, so no files are involved.
 */
#include "host/output/background_frame_log.h"
#include "host/output/event_log.h"
#include "host/output/frame_hash.h"
#include "host/output/frame_log.h"
#include "host/output/json_lines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace host {
namespace {

// Two pixels of three bytes each, which together spell "foobar", a string with a published hash.
platform::Frame SmallFrame()
{
	platform::Frame frame;
	// In picoseconds. The log prints nine decimals, so the last 234 are dropped and the line shows
	// 1.234567891.
	frame.time = 1'234'567'891'234; // 1.234567891234 s
	frame.number = 42;
	frame.width = 2;
	frame.height = 1;
	frame.start_address = 0x2D00;
	frame.rgb = {'f', 'o', 'o', 'b', 'a', 'r'};
	return frame;
}

TEST(FrameHashTest, IsFnv1a64OverTheRgbBytes)
{
	// Published FNV-1a 64 values: the empty input is the offset basis.
	EXPECT_EQ(Fnv1a64(nullptr, 0), 0xCBF29CE484222325ull);
	EXPECT_EQ(FrameHash(SmallFrame()), 0x85944171F73967E8ull); // "foobar"
	// Leading zeros are kept, so every hash has 16 digits.
	EXPECT_EQ(HashHex(0x00000000000000ABull), "00000000000000ab");
}

TEST(FrameLogTest, WritesOneLineInTheLogFormat)
{
	std::ostringstream out;
	FrameLog log(out);
	log.OnFrame(SmallFrame());
	EXPECT_EQ(out.str(), "{\"frame\": 42, \"t\": 1.234567891, \"width\": 2, \"height\": 1, "
	                     "\"start\": 11520, \"hash\": \"85944171f73967e8\"}\n");
}

TEST(FrameHashTest, LanesGiveTheHashOfEachString)
{
	// Strings of unequal lengths, below, at and past the vector step, in
	// fewer, as many and more strings than the lanes.
	std::vector<std::vector<std::uint8_t>> strings;
	for (std::size_t n = 0; n < HashLanes * 2 + 3; ++n) {
		// The lengths run 1000, 1000, 1003, 1006, 1009 and then 1000 again, so strings hashed side
		// by side end at different steps.
		std::vector<std::uint8_t>& s = strings.emplace_back(n % 5 == 0 ? 1000 : 997 + n * 3);
		for (std::size_t b = 0; b < s.size(); ++b) {
			// b * 7 alone would repeat every 256 bytes; adding b >> 8 makes each such stretch
			// differ from the one before.
			s[b] = static_cast<std::uint8_t>(b * 7 + n * 131 + (b >> 8));
		}
	}
	strings.emplace_back(); // empty
	// The last count also takes in the empty string, whose data pointer may be null.
	for (const std::size_t count : {std::size_t{3}, HashLanes, strings.size()}) {
		std::vector<const std::uint8_t*> data;
		std::vector<std::size_t> sizes;
		for (std::size_t n = 0; n < count; ++n) {
			data.push_back(strings[n].data());
			sizes.push_back(strings[n].size());
		}
		std::vector<std::uint64_t> hashes(count);
		Fnv1a64Lanes(data.data(), sizes.data(), count, hashes.data());
		for (std::size_t n = 0; n < count; ++n) {
			EXPECT_EQ(hashes[n], Fnv1a64(data[n], sizes[n])) << n << " of " << count;
		}
	}
}

// Pictures hashed side by side in bursts, here or on a worker, give, in
// order, the lines that FrameLogLine gives frame by frame: repeated
// pictures, pictures of different sizes, more of them than the hash lanes,
// and a frame without a picture number among them.
template <typename Log> std::pair<std::string, std::string> BurstLines()
{
	std::vector<std::uint64_t> pictures = {1, 1, 2, 3, 3, 3, 4, 5, 6, 7, 8, 9, 9, 10, 0, 11, 12, 13, 13};
	for (std::uint64_t p = 14; p < 14 + 2 * HashLanes; ++p) {
		// Picture 14 comes three times, 15 once and 16 twice, so repeats fall at varying places in
		// a burst.
		pictures.insert(pictures.end(), p % 3 + 1, p);
	}
	std::ostringstream out;
	std::string expected;
	{
		// The log lives in a block of its own: lines it still holds must be written by the time it
		// is destroyed, and only then is the stream read.
		Log log(out);
		for (std::size_t i = 0; i < pictures.size(); ++i) {
			platform::Frame frame = SmallFrame();
			frame.number = i;
			frame.picture = pictures[i];
			// Widths of 3, 8, 13 or 18, fixed by the picture number, so equal numbers have equal
			// sizes.
			frame.width = 3 + static_cast<int>(pictures[i] % 4) * 5;
			frame.rgb.assign(static_cast<std::size_t>(frame.width) * 3, 0);
			for (std::size_t b = 0; b < frame.rgb.size(); ++b) {
				// The bytes depend on the picture number and not on the frame, which keeps the
				// promise that a repeated number means a repeated picture.
				frame.rgb[b] = static_cast<std::uint8_t>(pictures[i] * 31 + b);
			}
			expected += FrameLogLine(frame) + "\n";
			log.OnFrame(frame);
		}
	}
	return {out.str(), expected};
}

TEST(FrameLogTest, BurstsGiveTheLinesOfEachFrameInOrder)
{
	const auto [lines, expected] = BurstLines<FrameLog>();
	EXPECT_EQ(lines, expected);
	const auto [background_lines, background_expected] = BurstLines<BackgroundFrameLog>();
	EXPECT_EQ(background_lines, background_expected);
}

TEST(EventLogTest, WritesEachEventAsAJsonLine)
{
	std::ostringstream out;
	EventLog log(out);
	log.OnModeSet(0, 0x13);
	log.OnPrint(platform::PicosPerSecond / 2, "say \"hi\"\\\r\n\x01 \xC2\xB7-=>");
	log.OnOpen(platform::PicosPerMilli, "QOLM\xC2\xA0!.001", true);
	log.OnOpen(platform::PicosPerMilli, "NONE", false);
	// The log writes numbers in decimal: scan 0x15 is 21 and 'y' is 121.
	log.OnKeyRead(3 * platform::PicosPerSecond, 0x15, 'y');
	log.OnTimerDivisor(platform::PicosPerMicro, 11932);
	log.OnVectorChange(0, 8);
	// The 1000 extra picoseconds are one nanosecond, the smallest step that the nine decimals can
	// show.
	log.OnExit(12 * platform::PicosPerSecond + 1000, 0);
	EXPECT_EQ(out.str(),
	          "{\"t\":0.000000000,\"event\":\"mode\",\"mode\":19}\n"
	          "{\"t\":0.500000000,\"event\":\"print\",\"text\":\"say \\\"hi\\\"\\\\\\r\\n\\u0001 \xC2\xB7-=>\"}\n"
	          "{\"t\":0.001000000,\"event\":\"open\",\"name\":\"QOLM\xC2\xA0!.001\",\"opened\":true}\n"
	          "{\"t\":0.001000000,\"event\":\"open\",\"name\":\"NONE\",\"opened\":false}\n"
	          "{\"t\":3.000000000,\"event\":\"key\",\"scan\":21,\"char\":121}\n"
	          "{\"t\":0.000001000,\"event\":\"timer\",\"divisor\":11932}\n"
	          "{\"t\":0.000000000,\"event\":\"vector\",\"number\":8}\n"
	          "{\"t\":12.000000001,\"event\":\"exit\",\"code\":0}\n");
}

} // namespace
} // namespace host
