/*
 * Feeds generated sound to WavWriter and checks the bytes of the file it leaves. A typical test
 * constructs the writer on the fixture's path, pushes a sine through FeedSine, calls Finish and
 * then decodes the result with the little-endian helpers. Finish has to come before the file is
 * read, and one test leaves it out to show that no file remains. The others cover the header,
 * resampling, both threading modes, an empty run and output into a FIFO.
 */
#include "host/output/wav_writer.h"

#include "tests/support/temp_path.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace host {
namespace {

// Reads until end of file, which on a FIFO comes only when the writer closes its end. A file that
// cannot be opened gives an empty vector.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
	// The top byte is widened before the shift because a value of 0x80 or more would not fit a
	// signed int after << 24.
	return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

std::uint16_t Le16(const std::vector<std::uint8_t>& b, std::size_t at)
{
	return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// A 1 kHz sine on the left channel only, at `rate`, in pieces as the card
// hands them out.
void FeedSine(WavWriter& wav, double rate, double seconds, double& phase)
{
	const auto frames = static_cast<std::size_t>(rate * seconds);
	std::vector<std::int16_t> stereo;
	for (std::size_t i = 0; i < frames; ++i) {
		stereo.push_back(static_cast<std::int16_t>(std::lround(16000 * std::sin(phase))));
		stereo.push_back(0);
		// The phase belongs to the caller, so a second call at another rate continues the wave
		// without a jump.
		phase += 2 * M_PI * 1000 / rate;
	}
	for (std::size_t done = 0; done < frames; done += 100) {
		// Samples are interleaved, hence done * 2. The last piece carries the remainder: 15435
		// frames make 154 pieces of 100 and one of 35.
		wav.OnAudio(stereo.data() + done * 2, std::min<std::size_t>(100, frames - done), rate);
	}
}

class WavWriterTest : public ::testing::Test {
protected:
	std::filesystem::path path_ = test_support::TempPath("out.wav");
};

TEST_F(WavWriterTest, HeaderDescribesA48kStereo16BitFile)
{
	{
		WavWriter wav(path_);
		double phase = 0;
		FeedSine(wav, 30870, 0.1, phase);
		wav.Finish();
	}
	const std::vector<std::uint8_t> bytes = ReadFile(path_);
	ASSERT_GE(bytes.size(), 44u);
	EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
	EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8);
	EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
	EXPECT_EQ(Le32(bytes, 16), 16u);
	EXPECT_EQ(Le16(bytes, 20), 1);      // PCM
	EXPECT_EQ(Le16(bytes, 22), 2);      // channels
	EXPECT_EQ(Le32(bytes, 24), 48000u); // rate
	// Bytes per second: two channels of two bytes make 4 bytes per frame.
	EXPECT_EQ(Le32(bytes, 28), 48000u * 4);
	EXPECT_EQ(Le16(bytes, 32), 4);
	EXPECT_EQ(Le16(bytes, 34), 16);
	EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
	EXPECT_EQ(Le32(bytes, 40), bytes.size() - 44);
}

TEST_F(WavWriterTest, ResamplesToTheRightLengthAcrossARateChange)
{
	WavWriter wav(path_);
	double phase = 0;
	FeedSine(wav, 30870, 0.5, phase); // 20 voices
	FeedSine(wav, 44100, 0.5, phase); // 14 voices
	wav.Finish();
	// One second of input is one second of output.
	EXPECT_NEAR(static_cast<double>(wav.frames_written()), 48000.0, 1.0);

	const std::vector<std::uint8_t> bytes = ReadFile(path_);
	ASSERT_EQ(bytes.size(), 44 + wav.frames_written() * 4);
	// The sine keeps its level on the left, the right stays silent, and the
	// rate change leaves no gap (no run of near-zero samples mid-stream).
	double peak_left = 0;
	double peak_right = 0;
	int quiet_run = 0;
	int longest_quiet_run = 0;
	// Leaves out 2000 frames, about 42 ms, at both ends so that only the middle of the stream is
	// judged.
	for (std::size_t f = 2000; f + 2000 < wav.frames_written(); ++f) {
		const auto left = static_cast<std::int16_t>(Le16(bytes, 44 + f * 4));
		const auto right = static_cast<std::int16_t>(Le16(bytes, 44 + f * 4 + 2));
		peak_left = std::max(peak_left, std::abs(static_cast<double>(left)));
		peak_right = std::max(peak_right, std::abs(static_cast<double>(right)));
		// Near zero the sine moves about 2090 per sample (16000 * 2 pi / 48), so it leaves the
		// band below 500 at once, while a gap would keep the run growing.
		quiet_run = std::abs(left) < 500 ? quiet_run + 1 : 0;
		longest_quiet_run = std::max(longest_quiet_run, quiet_run);
	}
	EXPECT_NEAR(peak_left, 16000, 400);
	EXPECT_LT(peak_right, 50);
	EXPECT_LE(longest_quiet_run, 3); // a 1 kHz sine at 48 kHz crosses zero in 1-2 samples
}

TEST_F(WavWriterTest, OnTheCallersThreadTheFileIsTheSame)
{
	std::vector<std::uint8_t> files[2];
	for (const WavWriter::Work work : {WavWriter::Work::OnWorker, WavWriter::Work::OnCaller}) {
		WavWriter wav(path_, work);
		double phase = 0;
		FeedSine(wav, 30870, 0.7, phase);
		FeedSine(wav, 44100, 0.6, phase);
		wav.Finish();
		// The comparison picks the index: 0 for OnWorker, 1 for OnCaller. Both runs use the same
		// path, so the bytes must be read before the next writer starts.
		files[work == WavWriter::Work::OnCaller] = ReadFile(path_);
	}
	// Keeps two empty or cut-off files from passing as equal; 1.3 seconds of input should give
	// more than one second of output.
	ASSERT_GT(files[0].size(), 44 + 48000u * 4);
	EXPECT_EQ(files[0], files[1]);
}

TEST_F(WavWriterTest, AnEmptyRunIsAValidEmptyFile)
{
	WavWriter wav(path_);
	wav.Finish();
	const std::vector<std::uint8_t> bytes = ReadFile(path_);
	ASSERT_EQ(bytes.size(), 44u);
	EXPECT_EQ(Le32(bytes, 4), 36u);
	EXPECT_EQ(Le32(bytes, 40), 0u);
}

TEST_F(WavWriterTest, AnUnfinishedFileLeavesNothing)
{
	{
		WavWriter wav(path_);
		double phase = 0;
		FeedSine(wav, 30870, 2, phase);
	}
	// Checks the whole folder, so a partial file left under another name would fail too.
	EXPECT_TRUE(std::filesystem::is_empty(path_.parent_path()));
}

TEST_F(WavWriterTest, IntoAFifoTheSizesAreOpenEnded)
{
	std::filesystem::remove(path_);
	ASSERT_EQ(::mkfifo(path_.c_str(), 0600), 0);
	std::vector<std::uint8_t> bytes;
	// Opening a FIFO normally blocks until the other end is open, so the reader needs its own
	// thread, started before the writer.
	std::thread reader([&] { bytes = ReadFile(path_); });
	{
		WavWriter wav(path_);
		double phase = 0;
		FeedSine(wav, 30870, 0.1, phase);
		wav.Finish();
	}
	// The reader ends once the writer has closed the FIFO; bytes may be used only after this join.
	reader.join();
	ASSERT_EQ(bytes.size(), 44u + 4800 * 4);
	// A FIFO cannot be rewound to fill in the sizes, so the header holds the largest 32-bit value
	// less the same 8 and 44 bytes as in a regular file.
	EXPECT_EQ(Le32(bytes, 4), 0xFFFFFFFFu - 8);
	EXPECT_EQ(Le32(bytes, 40), 0xFFFFFFFFu - 44);
}

} // namespace
} // namespace host
