// Broken and hostile data files: each of the five missing, empty, one byte
// long, short by one, one byte too long or random bytes of its length, and
// the module as hostile modules, each with sound on and off. Every case runs
// the whole show headless to its exit with code 0 (the sanitizer build
// checks that nothing outside a buffer is read or written).

#include "driver/messages.h"
#include "tests/fuzz/show_data.h"
#include "tests/music/fixture_module.h"
#include "tests/support/temp_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace driver {
namespace {

using music_test::Cell;
using music_test::FixtureModule;
using music_test::Plain;

enum class Damage {
	Missing,
	Empty,
	OneByte,
	ShortByOne,
	OneTooLong,
	RandomBytes,
	// Hostile modules, in place of file .003.
	SamplesAndPeriodsOutOfRange,
	BreakToRow65,
	OffsetPastTheEnd,
	SongLength255Restart200,
	SamplesClaim65535Words,
	RandomBehindHeader,
};

constexpr const char* DamageNames[] = {
    "missing",
    "empty",
    "one_byte",
    "short_by_one",
    "one_too_long",
    "random_bytes",
    "samples_periods_out_of_range",
    "break_to_row_65",
    "offset_past_end",
    "song_255_restart_200",
    "samples_claim_65535_words",
    "random_behind_header",
};

struct BrokenCase {
	int file; // 1..5
	Damage damage;
	bool sound;
};

std::string CaseName(const ::testing::TestParamInfo<BrokenCase>& info)
{
	return "file" + std::to_string(info.param.file) + "_" + DamageNames[static_cast<int>(info.param.damage)] +
	       (info.param.sound ? "_sound" : "_silent");
}

std::vector<BrokenCase> AllCases()
{
	std::vector<BrokenCase> cases;
	for (const bool sound : {true, false}) {
		for (int file = 1; file <= 5; ++file) {
			for (int damage = 0; damage <= static_cast<int>(Damage::RandomBytes); ++damage) {
				cases.push_back({file, static_cast<Damage>(damage), sound});
			}
		}
		for (int damage = static_cast<int>(Damage::SamplesAndPeriodsOutOfRange);
		     damage <= static_cast<int>(Damage::RandomBehindHeader); ++damage) {
			cases.push_back({3, static_cast<Damage>(damage), sound});
		}
	}
	return cases;
}

std::vector<std::uint8_t> RandomBytes(std::size_t count, std::uint32_t seed)
{
	std::mt19937 random(seed);
	std::vector<std::uint8_t> bytes(count);
	for (std::uint8_t& b : bytes) {
		b = static_cast<std::uint8_t>(random());
	}
	return bytes;
}

// A four-channel module of two patterns and a short sample, for the
// hostile cells.
FixtureModule SmallModule(std::string tag = "M.K.")
{
	FixtureModule m(std::move(tag));
	m.Song(2, 0, {0, 1}).Sample(1, Plain(200)).Sample(2, Plain(16));
	return m;
}

std::vector<std::uint8_t> HostileModule(Damage damage)
{
	switch (damage) {
	case Damage::SamplesAndPeriodsOutOfRange: {
		// Sample numbers beyond the 15 records of the old layout and empty
		// records, periods beyond the table, 0 and the 12-bit maximum.
		FixtureModule m = SmallModule("");
		int row = 0;
		for (const int sample : {31, 16, 15, 2}) {
			for (const int period : {4095, 1, 909, 0, 113}) {
				m.Put(0, row % 64, row % 4, Cell{sample, period, 0, 0});
				m.Put(1, row % 64, row % 4, Cell{sample, period, 0x3, 0xFF}); // and a slide to it
				++row;
			}
		}
		return m.Bytes();
	}
	case Damage::BreakToRow65: {
		FixtureModule m = SmallModule();
		m.Put(0, 0, 0, Cell{1, 428, 0xD, 0x65}).Put(1, 3, 1, Cell{2, 428, 0xD, 0xFF});
		return m.Bytes();
	}
	case Damage::OffsetPastTheEnd: {
		FixtureModule m = SmallModule();
		m.Put(0, 0, 0, Cell{2, 428, 0x9, 0xFF})
		    .Put(0, 1, 1, Cell{1, 428, 0x9, 0x02})
		    .Put(1, 0, 2, Cell{1, 0, 0x9, 0xFF});
		return m.Bytes();
	}
	case Damage::SongLength255Restart200: {
		FixtureModule m = SmallModule();
		m.Song(255, 200, {0, 1, 1, 0});
		m.Put(0, 0, 0, Cell{1, 428, 0, 0}).Put(1, 63, 3, Cell{2, 214, 0xB, 0xC8});
		return m.Bytes();
	}
	case Damage::SamplesClaim65535Words: {
		FixtureModule m = SmallModule();
		for (int s = 1; s <= 31; ++s) {
			m.Sample(s, Plain(65535));
		}
		m.Put(0, 0, 0, Cell{31, 428, 0, 0}).Put(0, 0, 1, Cell{1, 856, 0x9, 0xFF});
		std::vector<std::uint8_t> bytes = m.Bytes();
		bytes.resize(1084 + 2 * 1024 + 5000); // the patterns and 5,000 bytes of the first sample
		return bytes;
	}
	case Damage::RandomBehindHeader: {
		std::vector<std::uint8_t> bytes = SmallModule().Bytes();
		bytes.resize(1084);
		const std::vector<std::uint8_t> noise = RandomBytes(60000, 1995);
		bytes.insert(bytes.end(), noise.begin(), noise.end());
		return bytes;
	}
	default:
		return {};
	}
}

// The data files with one of them damaged.
fuzz::DataFiles Damaged(const fuzz::DataFiles& own, const BrokenCase& c)
{
	fuzz::DataFiles files = own;
	auto& file = files[static_cast<std::size_t>(c.file - 1)];
	const std::size_t length = file->size();
	switch (c.damage) {
	case Damage::Missing:
		file.reset();
		break;
	case Damage::Empty:
		file->clear();
		break;
	case Damage::OneByte:
		file->resize(1);
		break;
	case Damage::ShortByOne:
		file->resize(length - 1);
		break;
	case Damage::OneTooLong:
		file->push_back(0xA5);
		break;
	case Damage::RandomBytes:
		*file = RandomBytes(length, static_cast<std::uint32_t>(c.file));
		break;
	default:
		*file = HostileModule(c.damage);
		break;
	}
	return files;
}

// The last frame formed at or before an instant.
class FrameAt : public platform::FrameSink {
public:
	explicit FrameAt(platform::EmuTime at) : at_(at) {}
	void OnFrame(const platform::Frame& frame) override
	{
		if (frame.time <= at_) {
			frame_ = frame;
		}
	}
	const platform::Frame& frame() const { return frame_; }

	// Whether rows [first, last) are black.
	bool RowsBlack(int first, int last) const
	{
		const auto begin = frame_.rgb.begin() + static_cast<std::ptrdiff_t>(first) * frame_.width * 3;
		const auto end = frame_.rgb.begin() + static_cast<std::ptrdiff_t>(last) * frame_.width * 3;
		return std::all_of(begin, end, [](std::uint8_t c) { return c == 0; });
	}

private:
	platform::EmuTime at_;
	platform::Frame frame_;
};

class BrokenDataTest : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenDataTest, ShowRunsToItsEndWithCode0)
{
	const BrokenCase& c = GetParam();
	static const fuzz::DataFiles own = fuzz::ReadDataFiles(QOLM_DATA_DIR);
	const std::filesystem::path folder = test_support::TempPath("data");
	fuzz::WriteDataFiles(Damaged(own, c), folder);

	// The picture that the missing file leaves black: the title screen
	// (.004), the reveal's upper (.001) or lower (.002) picture, held.
	const bool missing = c.damage == Damage::Missing;
	const double look_at = c.file == 4 ? 5.0 : 15.5;
	FrameAt frames(platform::FromSeconds(look_at));
	const bool look = missing && (c.file == 1 || c.file == 2 || c.file == 4);
	const fuzz::ShowRun run = fuzz::RunShowHeadless(folder, {.sound = c.sound, .frames = look ? &frames : nullptr});

	EXPECT_TRUE(run.exited) << run.stopped;
	EXPECT_EQ(run.exit_code, 0);
	const std::string open_fail(OpenFailMessage, sizeof OpenFailMessage - 2); // without the "$"
	const bool says_open_fail = std::count(run.prints.begin(), run.prints.end(), open_fail) == 1;
	EXPECT_EQ(says_open_fail, missing && c.file == 3 && c.sound);
	if (look) {
		ASSERT_FALSE(frames.frame().rgb.empty());
		if (c.file == 4) {
			EXPECT_TRUE(frames.RowsBlack(0, frames.frame().height));
		} else {
			ASSERT_EQ(frames.frame().height, 400);
			EXPECT_TRUE(frames.RowsBlack(c.file == 1 ? 0 : 200, c.file == 1 ? 200 : 400));
			EXPECT_FALSE(frames.RowsBlack(c.file == 1 ? 200 : 0, c.file == 1 ? 400 : 200));
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Files, BrokenDataTest, ::testing::ValuesIn(AllCases()), CaseName);

} // namespace
} // namespace driver
