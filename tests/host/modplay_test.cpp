// qolm-modplay as a user runs it: messages and exit codes, renders, and
// its note onsets beside another player's.

#include "host/output/frame_hash.h"
#include "tests/music/fixture_module.h"
#include "tests/support/note_onsets.h"
#include "tests/support/temp_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;
using music_test::Cell;
using music_test::FixtureModule;

struct Result {
	int code;
	std::string out;
	std::string err;
};

std::string ReadText(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Quoted(const fs::path& path)
{
	std::string quoted(1, '\'');
	quoted += path.string();
	quoted += '\'';
	return quoted;
}

Result RunCommand(const std::string& program, const std::string& arguments)
{
	const fs::path out = test_support::TempPath("stdout.txt");
	const fs::path err = test_support::TempPath("stderr.txt");
	const std::string command = program + " " + arguments + " >" + Quoted(out) + " 2>" + Quoted(err);
	const int status = std::system(command.c_str());
	return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
}

Result RunModplay(const std::string& arguments)
{
	return RunCommand(std::string(QOLM_BIN_DIR) + "/qolm-modplay", arguments);
}

// The left channel of a 16-bit PCM WAV file, and its rate.
struct Wav {
	double rate = 0;
	std::vector<int> left;
	std::size_t frames = 0;
};

Wav ReadWav(const fs::path& path)
{
	const std::string bytes = ReadText(path);
	auto u32 = [&](std::size_t at) {
		return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
		       static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
		       static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
		       static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
	};
	Wav wav;
	int channels = 0;
	for (std::size_t at = 12; at + 8 <= bytes.size();) {
		const std::string id = bytes.substr(at, 4);
		const std::uint32_t size = u32(at + 4);
		if (id == "fmt ") {
			channels = static_cast<unsigned char>(bytes[at + 10]);
			wav.rate = u32(at + 12);
			EXPECT_EQ(static_cast<unsigned char>(bytes[at + 22]), 16) << "16-bit PCM expected";
		} else if (id == "data" && channels > 0) {
			const std::size_t end = std::min<std::size_t>(bytes.size(), at + 8 + size);
			for (std::size_t i = at + 8; i + 1 < end; i += 2 * static_cast<std::size_t>(channels)) {
				wav.left.push_back(static_cast<std::int16_t>(static_cast<unsigned char>(bytes[i]) |
				                                             static_cast<unsigned char>(bytes[i + 1]) << 8));
			}
			wav.frames = wav.left.size();
		}
		at += 8 + size + (size & 1);
	}
	return wav;
}

// Notes on one channel, each silenced by C00 four rows later.
FixtureModule OnsetFixture()
{
	std::vector<std::int8_t> cycle;
	for (int i = 0; i < 32; ++i) {
		cycle.push_back(static_cast<std::int8_t>(std::lround(100 * std::sin(2 * std::numbers::pi * i / 32))));
	}
	music_test::FixtureSample sine = music_test::WithData(cycle);
	sine.loop_start = 0;
	sine.loop_length = 16;
	FixtureModule m;
	m.Sample(1, sine);
	const int periods[] = {428, 214, 320, 856, 254, 381, 170, 508};
	for (int i = 0; i < 8; ++i) {
		m.Put(0, 8 * i, 0, Cell{1, periods[i]});
		m.Put(0, 8 * i + 4, 0, Cell{0, 0, 0xC, 0});
	}
	return m;
}

TEST(ModplayProcess, UsageErrorsExitWith2)
{
	struct Case {
		std::string arguments;
		std::string says;
	};
	for (const Case& c : {Case{"", "no module file given"}, Case{"--bogus x.mod", "unknown option --bogus"},
	                      Case{"--wav", "--wav needs a value"}, Case{"--seconds soon x.mod", "--seconds"},
	                      Case{"a.mod b.mod", "one module at a time"}}) {
		SCOPED_TRACE(c.arguments);
		const Result result = RunModplay(c.arguments);
		EXPECT_EQ(result.code, 2);
		EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
		EXPECT_EQ(result.err.rfind("qolm-modplay: ", 0), 0u) << result.err;
		EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
		EXPECT_NE(result.err.find("(try qolm-modplay --help)\n"), std::string::npos) << result.err;
	}
	const Result help = RunModplay("--help");
	EXPECT_EQ(help.code, 0);
	EXPECT_NE(help.out.find("--wav"), std::string::npos);
}

TEST(ModplayProcess, FilesItCannotPlayExitWith1AndOneLine)
{
	const fs::path empty = test_support::TempPath("empty.mod");
	std::ofstream(empty).close();
	const fs::path header_cut = test_support::TempPath("header cut.mod");
	OnsetFixture().Write(header_cut, 300);
	struct Case {
		fs::path file;
		std::string says;
	};
	for (const Case& c :
	     {Case{test_support::TempPath("missing.mod"), "no such file"}, Case{empty, "is not a module (it is empty)"},
	      Case{header_cut, "is not a module (it has 300 bytes, fewer than a module's header of 600)"}}) {
		SCOPED_TRACE(c.file);
		const Result result = RunModplay("--wav " + Quoted(test_support::TempPath("out.wav")) + " " + Quoted(c.file));
		EXPECT_EQ(result.code, 1);
		EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
		EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
	}
}

TEST(ModplayProcess, ATruncatedModulePlaysWithAWarning)
{
	const fs::path cut = test_support::TempPath("cut.mod");
	OnsetFixture().Write(cut, 1084 + 1024 + 10);
	const Result result =
	    RunModplay("--seconds 1 --wav " + Quoted(test_support::TempPath("out.wav")) + " " + Quoted(cut));
	EXPECT_EQ(result.code, 0);
	EXPECT_NE(result.err.find("ends before the data its header promises"), std::string::npos) << result.err;
}

// Any host name; one pass through the song, the same bytes every time.
TEST(ModplayProcess, RendersOnceThroughTheSongTheSameEveryTime)
{
	const fs::path module = test_support::TempPath("m\u00E9lodie \u266A long name.mod");
	OnsetFixture().Write(module);
	const fs::path first = test_support::TempPath("first.wav");
	const fs::path second = test_support::TempPath("second.wav");
	const Result result = RunModplay("--wav " + Quoted(first) + " " + Quoted(module));
	ASSERT_EQ(result.code, 0) << result.err;
	EXPECT_NE(result.out.find("format M.K., 4 channels, 1 patterns, song length 1"), std::string::npos) << result.out;
	ASSERT_EQ(RunModplay("--wav " + Quoted(second) + " " + Quoted(module)).code, 0);
	EXPECT_TRUE(ReadText(first) == ReadText(second)) << "the two renders differ";
	// 64 rows of 120 interrupts after the first 21: the song would start
	// over at interrupt 7,701.
	const Wav wav = ReadWav(first);
	EXPECT_EQ(wav.rate, 48000);
	EXPECT_NEAR(static_cast<double>(wav.frames) / 48000, 7701 * 1193.0 / 1193182.0, 0.002);

	const fs::path two = test_support::TempPath("two.wav");
	ASSERT_EQ(RunModplay("--seconds 2 --wav " + Quoted(two) + " " + Quoted(module)).code, 0);
	EXPECT_NEAR(static_cast<double>(ReadWav(two).frames), 96000, 2);
}

// The sound of the show's module, byte for byte: the card's mixer, its line
// output, the resampler and the WAV writer all keep their integers when they
// are made faster. A change meant to change the sound changes this hash, with
// the measured reason in its commit.
TEST(ModplayProcess, TheShowsModuleRendersToTheSameBytes)
{
	const fs::path wav = test_support::TempPath("show.wav");
	const std::string module = std::string(QOLM_DATA_DIR) + "/QOLM\u00A0!.003";
	ASSERT_EQ(RunModplay("--seconds 20 --wav " + Quoted(wav) + " " + Quoted(module)).code, 0);
	const std::string bytes = ReadText(wav);
	ASSERT_EQ(bytes.size(), 44u + 20 * 48000 * 4);
	EXPECT_EQ(host::Fnv1a64(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 0x63D6FE39C02E5A39ull);
}

// Each channel on its own, as long as the mix, and together the mix: apart
// from the constant of the card's voices that no channel drives, within the
// rounding of five 16-bit files.
TEST(ModplayProcess, StemsSumToTheMix)
{
	FixtureModule m = OnsetFixture();
	for (int row = 2; row < 64; row += 8) {
		m.Put(0, row, 1, Cell{1, 320});
	}
	const fs::path module = test_support::TempPath("stems.mod");
	m.Write(module);
	const fs::path dir = test_support::TempPath("stems");
	const Result result = RunModplay("--seconds 3 --stems " + Quoted(dir) + " " + Quoted(module));
	ASSERT_EQ(result.code, 0) << result.err;
	// It ends by saying what it wrote.
	EXPECT_NE(result.out.find("qolm-modplay: wrote " + (dir / "mix.wav").string() + ", " +
	                          (dir / "channel-1.wav").string() + ","),
	          std::string::npos)
	    << result.out;
	EXPECT_NE(result.out.find(": 3.0 s of the song in "), std::string::npos) << result.out;
	const Wav mix = ReadWav(dir / "mix.wav");
	ASSERT_NEAR(static_cast<double>(mix.frames), 3 * 48000, 2);
	std::vector<long> sum(mix.frames, 0);
	for (int channel = 1; channel <= 4; ++channel) {
		SCOPED_TRACE(channel);
		const Wav stem = ReadWav(dir / ("channel-" + std::to_string(channel) + ".wav"));
		ASSERT_EQ(stem.frames, mix.frames);
		const auto [low, high] = std::minmax_element(stem.left.begin(), stem.left.end());
		// The first two play notes; the others hold still.
		if (channel <= 2) {
			EXPECT_GT(*high - *low, 1000);
		} else {
			EXPECT_LT(*high - *low, 8);
		}
		for (std::size_t i = 0; i < stem.frames; ++i) {
			sum[i] += stem.left[i];
		}
	}
	std::vector<long> residual(mix.frames);
	for (std::size_t i = 0; i < mix.frames; ++i) {
		residual[i] = mix.left[i] - sum[i];
	}
	const auto [low, high] = std::minmax_element(residual.begin(), residual.end());
	EXPECT_LE(*high - *low, 8);
}

// One line per tick and channel, with the note the row gave.
TEST(ModplayProcess, TickLogHasALinePerTickAndChannel)
{
	const fs::path module = test_support::TempPath("ticks.mod");
	OnsetFixture().Write(module);
	const fs::path log = test_support::TempPath("ticks.jsonl");
	const Result result = RunModplay("--seconds 1 --wav " + Quoted(test_support::TempPath("out.wav")) + " --tick-log " +
	                                 Quoted(log) + " " + Quoted(module));
	ASSERT_EQ(result.code, 0) << result.err;
	std::ifstream in(log);
	std::vector<std::string> lines;
	for (std::string line; std::getline(in, line);) {
		lines.push_back(line);
	}
	// A tick every 20 ms from the first at 21 ms: 49 in the second, on 4 channels.
	ASSERT_EQ(lines.size(), 49u * 4);
	EXPECT_EQ(lines[0].rfind(R"({"t":0.021)", 0), 0u) << lines[0];
	EXPECT_NE(lines[0].find(R"("order":0,"pattern":0,"row":0,"tick":0,"channel":1,"sample":1,"period":428,)"),
	          std::string::npos)
	    << lines[0];
	EXPECT_NE(lines[0].find(R"("volume":63,)"), std::string::npos) << lines[0];
	EXPECT_NE(lines[4].find(R"("row":0,"tick":1,"channel":1,)"), std::string::npos) << lines[4];
	// Row 1 comes at the seventh tick (speed 6).
	EXPECT_NE(lines[6 * 4 + 1].find(R"("row":1,"tick":0,"channel":2,"sample":0,"period":0,)"), std::string::npos)
	    << lines[6 * 4 + 1];
}

// The note onsets of our render and of openmpt123's render of the same
// module, each counted from its first note.
TEST(ModplayProcess, NoteOnsetsMatchAnotherPlayer)
{
	if (std::system("command -v openmpt123 >/dev/null 2>&1") != 0) {
		GTEST_SKIP() << "openmpt123 is not installed";
	}
	const fs::path module = test_support::TempPath("onsets.mod");
	OnsetFixture().Write(module);
	const fs::path ours = test_support::TempPath("ours.wav");
	ASSERT_EQ(RunModplay("--wav " + Quoted(ours) + " " + Quoted(module)).code, 0);
	const Result theirs_run =
	    RunCommand("openmpt123", "--render --samplerate 48000 --no-float --force -q " + Quoted(module));
	ASSERT_EQ(theirs_run.code, 0) << theirs_run.err;
	const Wav a = ReadWav(ours);
	const Wav b = ReadWav(module.string() + ".wav");
	const std::vector<double> onsets_a = test_support::NoteOnsets(a.left, 0.1, 2000);
	const std::vector<double> onsets_b = test_support::NoteOnsets(b.left, 0.1, 2000);
	ASSERT_EQ(onsets_a.size(), 8u);
	ASSERT_EQ(onsets_b.size(), 8u);
	for (std::size_t i = 1; i < onsets_a.size(); ++i) {
		const double ours_s = (onsets_a[i] - onsets_a[0]) / a.rate;
		const double theirs_s = (onsets_b[i] - onsets_b[0]) / b.rate;
		EXPECT_NEAR(ours_s, theirs_s, 0.003) << "note " << i;
	}
	// Ours starts 26 interrupts in: the first tick, then the voice update.
	EXPECT_NEAR(onsets_a[0] / a.rate, 26 * 1193.0 / 1193182.0, 0.003);
}

} // namespace
