#include "host/output/event_log.h"
#include "host/output/frame_hash.h"
#include "host/output/frame_log.h"
#include "host/output/json_lines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace platform {
namespace {

Frame SmallFrame()
{
	Frame frame;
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

// Pictures hashed side by side in bursts give, in order, the lines that
// FrameLogLine gives frame by frame: repeated pictures, pictures of
// different sizes, more of them than the hash lanes, and a frame without a
// picture number among them.
TEST(FrameLogTest, BurstsGiveTheLinesOfEachFrameInOrder)
{
	const std::vector<std::uint64_t> pictures = {1, 1, 2, 3, 3, 3, 4, 5, 6, 7, 8, 9, 9, 10, 0, 11, 12, 13, 13};
	std::ostringstream out;
	std::string expected;
	{
		FrameLog log(out);
		for (std::size_t i = 0; i < pictures.size(); ++i) {
			Frame frame = SmallFrame();
			frame.number = i;
			frame.picture = pictures[i];
			frame.width = 3 + static_cast<int>(pictures[i] % 4);
			frame.rgb.assign(static_cast<std::size_t>(frame.width) * 3, 0);
			for (std::size_t b = 0; b < frame.rgb.size(); ++b) {
				frame.rgb[b] = static_cast<std::uint8_t>(pictures[i] * 31 + b);
			}
			expected += FrameLogLine(frame) + "\n";
			log.OnFrame(frame);
		}
	}
	EXPECT_EQ(out.str(), expected);
}

TEST(EventLogTest, WritesEachEventAsAJsonLine)
{
	std::ostringstream out;
	EventLog log(out);
	log.OnModeSet(0, 0x13);
	log.OnPrint(PicosPerSecond / 2, "say \"hi\"\\\r\n\x01 \xC2\xB7-=>");
	log.OnOpen(PicosPerMilli, "QOLM\xC2\xA0!.001", true);
	log.OnOpen(PicosPerMilli, "NONE", false);
	log.OnKeyRead(3 * PicosPerSecond, 0x15, 'y');
	log.OnTimerDivisor(PicosPerMicro, 11932);
	log.OnVectorChange(0, 8);
	log.OnExit(12 * PicosPerSecond + 1000, 0);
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
} // namespace platform
