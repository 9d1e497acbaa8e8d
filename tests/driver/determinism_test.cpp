// Two headless runs of the show with the same data and keys form the same
// frames at the same instants and the same sound, bit for bit.

#include "tests/fuzz/show_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace driver {
namespace {

struct Recording : platform::FrameSink, platform::AudioSink {
	// A word-at-a-time hash of the pixels: the two runs are compared in one process.
	void OnFrame(const platform::Frame& frame) override
	{
		const std::string_view pixels(reinterpret_cast<const char*>(frame.rgb.data()), frame.rgb.size());
		frames.emplace_back(frame.time, std::hash<std::string_view>{}(pixels));
	}
	void OnAudio(const std::int16_t* stereo, std::size_t count, double) override
	{
		audio.insert(audio.end(), stereo, stereo + count * 2);
	}
	std::vector<std::pair<platform::EmuTime, std::size_t>> frames;
	std::vector<std::int16_t> audio;
};

Recording Record()
{
	Recording recording;
	// Titles, reveal, object scene and the leaflet's first page, with music.
	const fuzz::ShowRun run = fuzz::RunShowHeadless(
	    QOLM_DATA_DIR,
	    {.frames = &recording, .audio = &recording, .hold_escape = false, .limit = platform::FromSeconds(30)});
	EXPECT_TRUE(run.limited) << run.stopped;
	return recording;
}

TEST(Determinism, TwoRunsGiveTheSameFramesAndSound)
{
	const Recording first = Record();
	const Recording second = Record();
	EXPECT_GT(first.frames.size(), 1800u); // 30 s at 60 and 70 Hz
	EXPECT_GT(first.audio.size(), 30u * 30000 * 2);
	EXPECT_TRUE(first.frames == second.frames);
	EXPECT_TRUE(first.audio == second.audio);
}

} // namespace
} // namespace driver
