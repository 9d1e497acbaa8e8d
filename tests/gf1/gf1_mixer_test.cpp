#include "platform/gf1/volume_law.h"
#include "tests/gf1/gf1_card.h"
#include "tests/support/test_pc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace gf1_test {
namespace {

using platform::PicosPerMilli;

constexpr std::uint32_t Level = 0x20000;

// A voice looping over bytes that all hold +64, so each side plays a
// constant level; returns the last frame's (left, right).
std::pair<int, int> ConstantLevel(std::uint16_t volume, std::uint8_t pan)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Upload(Level, std::vector<std::int8_t>(17, 64));
	card.Play(0, {.start = Level, .end = Level + 16, .current = Level, .volume = volume, .pan = pan});
	card.StartCapture();
	card.RunFor(1 * PicosPerMilli);
	const auto& s = card.capture.samples;
	return {s[s.size() - 2], s[s.size() - 1]};
}

TEST(Gf1Mixer, VolumeIsLogarithmicWithALinearMantissa)
{
	// 64 in the high byte is 16384; volume (e << 8) | m scales it by
	// (256 + m) / 512 * 2^(e - 15).
	EXPECT_EQ(ConstantLevel(0xFFF0, 0).first, 16352);
	EXPECT_EQ(ConstantLevel(0xF000, 0).first, 8192);
	EXPECT_EQ(ConstantLevel(0x0000, 0).first, 0);

	struct Ratio {
		std::uint16_t louder, softer;
		double ratio;
	};
	// One exponent step is 6.02 dB; half-way up the mantissa is x1.5; the
	// player's channel volumes 40 and 20 (D55h, C7Eh) are 341/382 x 2 apart.
	for (const Ratio r : {Ratio{0xF000, 0xE000, 2.0}, Ratio{0xC000, 0x8000, 16.0}, Ratio{0xF800, 0xF000, 1.5},
	                      Ratio{0xD550, 0xC7E0, 341.0 / 382.0 * 2.0}}) {
		const double louder = ConstantLevel(r.louder, 0).first;
		const double softer = ConstantLevel(r.softer, 0).first;
		EXPECT_NEAR(louder / softer, r.ratio, r.ratio * 0.002) << std::hex << r.louder << "/" << r.softer;
	}
}

TEST(Gf1Mixer, PanAttenuatesEachSideInTheLogDomain)
{
	struct PanCase {
		std::uint8_t pan;
		double left, right; // gain relative to the unpanned level
	};
	// Pan 7 takes 224 units off the left side (FFFh - E0h = F1Fh: 287/512)
	// and 256 off the right (EFFh: one exponent step down).
	const double full = 16352;
	for (const PanCase c :
	     {PanCase{0, 1.0, 0.0}, PanCase{7, 0.5616, 0.500}, PanCase{8, 0.500, 0.5616}, PanCase{15, 0.0, 1.0}}) {
		const auto [left, right] = ConstantLevel(0xFFF0, c.pan);
		EXPECT_NEAR(left / full, c.left, 0.001) << "pan " << int(c.pan);
		EXPECT_NEAR(right / full, c.right, 0.001) << "pan " << int(c.pan);
	}
}

TEST(Gf1Mixer, VoicesSumAndSaturate)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Upload(Level, std::vector<std::int8_t>(17, 127));
	card.Upload(Level + 0x100, std::vector<std::int8_t>(17, -128));
	// Two voices at full volume: 2 x 32448 clips to 32767.
	card.Play(0, {.start = Level, .end = Level + 16, .current = Level, .pan = 0});
	card.Play(1, {.start = Level, .end = Level + 16, .current = Level, .pan = 0});
	// Two negative ones on the right: clip at -32768.
	card.Play(2, {.start = Level + 0x100, .end = Level + 0x110, .current = Level + 0x100, .pan = 15});
	card.Play(3, {.start = Level + 0x100, .end = Level + 0x110, .current = Level + 0x100, .pan = 15});
	card.StartCapture();
	card.RunFor(1 * PicosPerMilli);
	EXPECT_EQ(card.capture.Left().back(), 32767);
	EXPECT_EQ(card.capture.Right().back(), -32768);

	// One of each on a side: 32448 - 32704.
	card.Select(1);
	card.Write8(0x0C, 15);
	card.Select(3);
	card.Write8(0x0C, 0);
	card.StartCapture();
	card.RunFor(1 * PicosPerMilli);
	EXPECT_EQ(card.capture.Left().back(), -256);
	EXPECT_EQ(card.capture.Right().back(), -256);
}

TEST(Gf1Mixer, OutputNeedsLineOutDacAndRun)
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Upload(Level, std::vector<std::int8_t>(17, 64));
	card.Play(0, {.start = Level, .end = Level + 16, .current = Level, .pan = 0});
	auto last_left = [&] {
		card.StartCapture();
		card.RunFor(1 * PicosPerMilli);
		return card.capture.Left().back();
	};
	EXPECT_EQ(last_left(), 16352);
	pc.Out8(MixControlPort, 0x03); // line out off
	EXPECT_EQ(last_left(), 0);
	pc.Out8(MixControlPort, 0x01);
	EXPECT_EQ(last_left(), 16352);
	card.Write8(0x4C, 0x01); // running, DAC off
	EXPECT_EQ(last_left(), 0);
	card.Write8(0x4C, 0x03);
	EXPECT_EQ(last_left(), 16352);
}

TEST(Gf1Mixer, IdleVoicesStillSoundTheirHeldSample)
{
	// A stopped voice keeps playing the sample under its location at its
	// volume, as the chip does; at volume 0 that is silence.
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Upload(Level, std::vector<std::int8_t>(17, 64));
	card.Play(0, {.start = Level, .end = Level + 16, .current = Level, .volume = 0xF000, .pan = 0, .mode = 0x03});
	card.StartCapture();
	card.RunFor(1 * PicosPerMilli);
	EXPECT_EQ(card.capture.Left().back(), 8192);
	card.Select(0);
	card.Write16(0x09, 0x0000);
	card.StartCapture();
	card.RunFor(1 * PicosPerMilli);
	EXPECT_EQ(card.capture.Left().back(), 0);
}

// Uploads two waves, plays them with frequency, volume, ramp and pan
// changes and a change of the number of voices, and returns the output.
Capture RenderProgram()
{
	platform::Pc pc{test_support::TestPcConfig()};
	Card card(pc);
	card.Init();
	card.Upload(0x100, SineCycle(50, 100));
	std::vector<std::int8_t> noise;
	std::uint32_t x = 1;
	for (int i = 0; i < 3000; ++i) {
		x = x * 1103515245u + 12345u;
		noise.push_back(static_cast<std::int8_t>(x >> 24));
	}
	card.Upload(0x40000, noise);
	card.Play(0, {.start = 0x100, .end = 0x132, .current = 0x100, .frequency = 0x0116, .volume = 0xD550, .pan = 3});
	card.Play(1, {.start = 0x40000,
	              .end = 0x40BB8,
	              .current = 0x40000,
	              .frequency = 0x0229,
	              .volume = 0xC000,
	              .pan = 12,
	              .mode = 0x00});
	card.RunFor(20 * PicosPerMilli);
	card.Select(0);
	card.Write16(0x01, 0x0300);
	card.Write8(0x07, 0x4E);
	card.Write8(0x08, 0xD5);
	card.Write8(0x06, 0x3F);
	card.Write8(0x0D, 0x40);
	card.RunFor(7 * PicosPerMilli);
	card.Write8(0x0E, 0xCD); // 14 voices
	card.Write8(0x0D, 0x00);
	card.Select(1);
	card.SetLocation(0x0A, 0x40010);
	card.Write8(0x00, 0x08);
	card.RunFor(30 * PicosPerMilli);
	return card.capture;
}

TEST(Gf1Mixer, SameProgramGivesTheSameOutputBitForBit)
{
	const Capture first = RenderProgram();
	const Capture second = RenderProgram();
	ASSERT_GT(first.samples.size(), 2000u);
	EXPECT_EQ(first.samples, second.samples);
	EXPECT_NE(std::count(first.samples.begin(), first.samples.end(), 0),
	          static_cast<std::ptrdiff_t>(first.samples.size()));

	// Each block has one rate; the change of voice count starts new blocks.
	double frames_20 = 0;
	double frames_14 = 0;
	for (const Capture::Block& b : first.blocks) {
		ASSERT_TRUE(b.rate_hz == 30870.0 || b.rate_hz == 44100.0) << b.rate_hz;
		(b.rate_hz == 30870.0 ? frames_20 : frames_14) += static_cast<double>(b.frames);
	}
	EXPECT_NEAR(frames_14 / 44100.0, 0.030, 0.0001);
	EXPECT_NEAR(frames_20 / 30870.0, 0.027, 0.0001);
}

// The same capture as a file takes it: not heard as it comes.
class FileCapture : public Capture {
public:
	bool Live() const override { return false; }
};

// Short blocks go only to a live sink while the card is audible; a silent
// card, a file or no sink at all get long ones. A live sink that comes to an
// audible card gets a short block next.
TEST(Gf1Mixer, OnlyALiveSinkHearingTheCardGetsShortBlocks)
{
	using platform::Gf1;
	struct Case {
		bool live;
		std::uint8_t mix_control; // bit 1: line out off
		std::int64_t frames;
	};
	for (const Case c : {Case{true, 0x01, Gf1::BlockFrames}, Case{true, 0x03, Gf1::LongBlockFrames},
	                     Case{false, 0x01, Gf1::LongBlockFrames}}) {
		SCOPED_TRACE(testing::Message() << "live " << c.live << ", mix control " << int{c.mix_control});
		platform::Pc pc{test_support::TestPcConfig()};
		Card card(pc);
		card.Init();
		FileCapture file;
		Capture& sink = c.live ? card.capture : file;
		pc.gf1().SetAudioSink(&sink, Gf1::Tap::Dac);
		pc.Out8(platform::gf1::MixControlPort, c.mix_control);
		pc.gf1().FlushAudio();
		sink.Clear();
		card.RunFor(300 * PicosPerMilli);
		ASSERT_GE(sink.blocks.size(), 3u);
		// The first block ends what was scheduled before the flush, the last
		// is what the run leaves.
		for (std::size_t b = 1; b + 1 < sink.blocks.size(); ++b) {
			EXPECT_EQ(static_cast<std::int64_t>(sink.blocks[b].frames), c.frames) << "block " << b;
		}
		if (!c.live && c.mix_control == 0x01) {
			pc.gf1().SetAudioSink(&card.capture, Gf1::Tap::Dac);
			card.capture.Clear();
			card.RunFor(10 * PicosPerMilli);
			ASSERT_FALSE(card.capture.blocks.empty());
			EXPECT_LE(static_cast<std::int64_t>(card.capture.blocks[0].frames), Gf1::BlockFrames);
		}
	}
}

// A looped 8-bit voice over bytes of no pattern, frame by frame as the chip
// computes it: the interpolated sample, each side's scale, the step, the
// loop with its overshoot. The mixer takes shortcuts on long runs (a
// vector loop for steps up to two samples), which must change no frame.
TEST(Gf1Mixer, LoopedVoiceMatchesTheChipsArithmeticFrameByFrame)
{
	struct Case {
		std::uint32_t start;
		std::uint16_t frequency;
		std::uint8_t pan;
		std::uint16_t volume;
	};
	const Case cases[] = {
	    {0x10000, 0x0100, 0, 0xFFF0}, // a quarter sample a frame
	    {0x10000, 0x07FE, 12, 0xC800},
	    {0x10000, 0x0800, 7, 0xE4A0}, // two samples a frame
	    {0x10000, 0x0802, 3, 0xFFF0},
	    {0x10000, 0x3000, 15, 0xF000}, // twelve samples a frame, left muted
	    // A loop ending at the top of DRAM: a step past 1 MiB wraps to 0,
	    // and the voice runs on from there.
	    {0xFFED3, 0x0733, 9, 0xFFF0},
	};
	constexpr std::uint32_t Length = 301; // loop bytes, the last one at `end`
	for (const Case& c : cases) {
		SCOPED_TRACE(c.frequency);
		platform::Pc pc{test_support::TestPcConfig()};
		Card card(pc);
		card.Init();
		std::vector<std::int8_t> bytes;
		std::uint32_t seed = c.frequency;
		for (std::uint32_t i = 0; i <= Length; ++i) {
			seed = seed * 1664525u + 1013904223u;
			bytes.push_back(static_cast<std::int8_t>(seed >> 24));
		}
		const std::uint32_t end = c.start + Length - 1;
		card.Upload(c.start, bytes);
		// Past the top the next byte is byte 0 (idle voices read it too, at
		// volume 0: non-negative, it adds nothing); the rest is zero.
		const std::int8_t byte0 = 37;
		card.Upload(0, {byte0});
		auto byte_at = [&](std::uint32_t address) -> std::int32_t {
			address &= platform::gf1::Dram::AddressMask;
			if (address == 0) {
				return byte0;
			}
			return address >= c.start && address - c.start < bytes.size() ? bytes[address - c.start] : 0;
		};
		card.StartCapture();
		card.Play(0, {.start = c.start,
		              .end = end,
		              .current = c.start,
		              .frequency = c.frequency,
		              .volume = c.volume,
		              .pan = c.pan});
		card.RunFor(20 * PicosPerMilli);
		const std::vector<int> left = card.capture.Left();
		const std::vector<int> right = card.capture.Right();
		ASSERT_GT(left.size(), 600u);

		const std::uint32_t volume = c.volume >> 4;
		const platform::gf1::Scale to_left = platform::gf1::SideScale(volume, c.pan);
		const platform::gf1::Scale to_right = platform::gf1::SideScale(volume, 15 - c.pan);
		const std::uint32_t step = c.frequency >> 1;
		std::uint32_t position = c.start << 9;
		for (std::size_t n = 0; n < 600; ++n) {
			const std::uint32_t address = position >> 9;
			const auto weight = static_cast<std::int32_t>((position >> 1) & 0xFF);
			const std::int32_t s0 = byte_at(address);
			const std::int32_t sample = s0 * 256 + (byte_at(address + 1) - s0) * weight;
			ASSERT_EQ(left[n], to_left(sample)) << "frame " << n;
			ASSERT_EQ(right[n], to_right(sample)) << "frame " << n;
			// Locations wrap at 1 MiB, the end test comes after the wrap.
			position = (position + step) & platform::gf1::Voice::PositionMask;
			if (position > end << 9) {
				position = (c.start << 9) + (position - (end << 9));
			}
		}
	}
}

} // namespace
} // namespace gf1_test
