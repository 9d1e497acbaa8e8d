#include "driver/show.h"

#include "driver/data_files.h"
#include "driver/messages.h"
#include "host/kit/key_list.h"
#include "host/output/frame_hash.h"
#include "platform/pc.h"
#include "tests/support/temp_path.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

namespace driver {
namespace {

using platform::EmuTime;
using platform::FromSeconds;

// Records what the program asked of BIOS and DOS, in order.
struct Recorder : platform::MachineObserver {
	std::vector<std::string> events;
	std::vector<int> modes;
	std::vector<std::string> opened;
	std::vector<std::string> prints;
	bool stop_at_graphics = false;
	int exit_code = -1;

	void OnModeSet(EmuTime, std::uint8_t mode) override
	{
		modes.push_back(mode);
		events.push_back("mode " + std::to_string(mode));
		if (stop_at_graphics && mode == 0x13) {
			throw platform::MachineStop("first graphics mode");
		}
	}
	void OnPrint(EmuTime, std::string_view text) override
	{
		prints.emplace_back(text);
		events.push_back("print");
	}
	void OnOpen(EmuTime, std::string_view name, bool) override
	{
		opened.emplace_back(name);
		events.push_back("open");
	}
	void OnKeyRead(EmuTime, std::uint8_t, std::uint8_t) override { events.push_back("key"); }
	void OnExit(EmuTime, int code) override { exit_code = code; }
};

void HoldEscape(platform::Pc& pc, EmuTime from)
{
	pc.keyboard().ScheduleKey(from, FromSeconds(3600), platform::KeyStroke{platform::scan::Escape});
}

class ShowTest : public ::testing::Test {
protected:
	// Runs the show with one key pressed at `at` until it exits or, with
	// stop_at_graphics, until its first graphics mode set. ESC, pressed
	// after that key and held, ends the leaflet at its first pass.
	void RunShow(const char* key, double at = 0.5, bool stop_at_graphics = false)
	{
		pc_.SetObserver(&recorder_);
		recorder_.stop_at_graphics = stop_at_graphics;
		pc_.keyboard().ScheduleKey(FromSeconds(at), FromSeconds(0.1), *frontends::KeyStrokeForName(key));
		HoldEscape(pc_, FromSeconds(at + 0.2));
		try {
			show_.Run();
		} catch (const platform::ProgramExit& exit) {
			exited_ = true;
			EXPECT_EQ(exit.code, 0);
		} catch (const platform::MachineStop&) {
		}
	}

	std::uint16_t ProgramBlock() { return *pc_.dos_memory().BlockSize(pc_.ProgramSegment()); }

	platform::Pc pc_{platform::PcConfig{.current_directory = QOLM_DATA_DIR}};
	Show show_{pc_};
	Recorder recorder_;
	bool exited_ = false;
};

TEST_F(ShowTest, AsksTheQuestionInTextModeAndWaitsForTheAnswer)
{
	RunShow("y", 2.0, true);
	ASSERT_GE(recorder_.events.size(), 3u);
	EXPECT_EQ(recorder_.events[0], "mode 3");
	EXPECT_EQ(recorder_.events[1], "print");
	EXPECT_EQ(recorder_.events[2], "key");
	EXPECT_EQ(recorder_.prints[0], "Do you have a Gravis Ultrasound attached? (Y/N)\u00B7-=>");
	// The prompt ends without a line break: the cursor stays on its line.
	EXPECT_EQ(pc_.video_bios().cursor_row(), 0);
	EXPECT_GE(pc_.Now(), FromSeconds(2.0));
}

TEST_F(ShowTest, LoadsThePicturesInOrder)
{
	RunShow("n", 0.5, true);
	ASSERT_GE(recorder_.opened.size(), 3u);
	EXPECT_EQ(recorder_.opened[0], "QOLM\u00A0!.001");
	EXPECT_EQ(recorder_.opened[1], "QOLM\u00A0!.005");
	EXPECT_EQ(recorder_.opened[2], "QOLM\u00A0!.002");
}

struct Answer {
	const char* key;
	bool no_sound;
};

class ShowAnswerTest : public ShowTest, public ::testing::WithParamInterface<Answer> {};

TEST_P(ShowAnswerTest, OnlyNMeansNoSound)
{
	const std::uint16_t whole_block = ProgramBlock();
	RunShow(GetParam().key, 0.5, true);
	EXPECT_EQ(show_.shared().NoSoundFlag, GetParam().no_sound ? 1 : 0);
	if (GetParam().no_sound) {
		// No resize, and nothing of the player: the module is never opened.
		EXPECT_EQ(ProgramBlock(), whole_block);
		for (const std::string& name : recorder_.opened) {
			EXPECT_NE(name, "QOLM\u00A0!.003");
		}
	} else {
		EXPECT_EQ(ProgramBlock(), 0x46C);
	}
}

INSTANTIATE_TEST_SUITE_P(Keys, ShowAnswerTest,
                         ::testing::Values(Answer{"N", true}, Answer{"n", true}, Answer{"y", false}, Answer{"Y", false},
                                           Answer{"enter", false}, Answer{"esc", false}, Answer{"space", false},
                                           Answer{"m", false}),
                         [](const ::testing::TestParamInfo<Answer>& answer) { return std::string(answer.param.key); });

TEST_F(ShowTest, AKeyAlreadyWaitingAnswersAtOnce)
{
	RunShow("n", 0.0, true);
	EXPECT_EQ(show_.shared().NoSoundFlag, 1);
	EXPECT_LT(pc_.Now(), FromSeconds(0.1));
}

TEST_F(ShowTest, RunsToTheGoodbyeAndExitsWithZero)
{
	RunShow("n");
	ASSERT_TRUE(exited_);
	EXPECT_EQ(recorder_.exit_code, 0);
	ASSERT_FALSE(recorder_.modes.empty());
	EXPECT_EQ(recorder_.modes.front(), 0x03);
	EXPECT_EQ(recorder_.modes.back(), 0x03);
	EXPECT_EQ(recorder_.events[recorder_.events.size() - 1], "print");
	// The goodbye message fills two screen lines from the top left: 80
	// characters, then 61 on the second line.
	const std::string& goodbye = recorder_.prints.back();
	EXPECT_EQ(goodbye.size(), 141u);
	EXPECT_EQ(goodbye.substr(0, 14), std::string(14, ' '));
	EXPECT_EQ(goodbye.substr(80, 25), std::string(25, ' '));
	EXPECT_EQ(pc_.video_bios().cursor_row(), 1);
	EXPECT_EQ(pc_.video_bios().cursor_column(), 61);
	// On the text screen: the message's characters from the top left, in
	// light grey on black, and nothing behind them.
	auto screen = [this](int row, int column, int byte) {
		return pc_.vga().ReadMemory(0xB8000u + static_cast<std::uint32_t>((row * 80 + column) * 2 + byte));
	};
	for (int i = 0; i < 141; ++i) {
		ASSERT_EQ(screen(i / 80, i % 80, 0), static_cast<std::uint8_t>(goodbye[i])) << i;
		ASSERT_EQ(screen(i / 80, i % 80, 1), 0x07) << i;
	}
	EXPECT_NE(screen(0, 14, 0), ' ');
	EXPECT_NE(screen(1, 25, 0), ' ');
	EXPECT_EQ(screen(1, 61, 0), ' ');
	EXPECT_EQ(screen(2, 0, 0), ' ');
	EXPECT_TRUE(pc_.InterruptsEnabled());
}

// Keeps the last frame formed at or before a moment.
struct FrameAt : platform::FrameSink {
	EmuTime at;
	platform::Frame frame;
	explicit FrameAt(EmuTime moment) : at(moment) {}
	void OnFrame(const platform::Frame& f) override
	{
		if (f.time <= at) {
			frame = f;
		}
	}
};

// Golden pictures: emulated time is deterministic, so these hashes change
// only when the picture does. The question at 0.5 s, the
// goodbye screen half a second after the exit. The text cursor blinks with
// the frame count since power-on, so the goodbye shows with the cursor on or
// off depending on how long the scenes before it ran: either picture holds.
TEST_F(ShowTest, GoldenFramesOfTheQuestionAndTheGoodbye)
{
	FrameAt question(FromSeconds(0.5));
	pc_.vga().SetFrameSink(&question);
	RunShow("n", 1.0);
	ASSERT_TRUE(exited_);
	EXPECT_EQ(question.frame.width, 720);
	EXPECT_EQ(question.frame.height, 400);
	EXPECT_EQ(host::HashHex(host::FrameHash(question.frame)), "4001827f48d12b55");

	FrameAt goodbye(pc_.Now() + FromSeconds(0.5));
	pc_.vga().SetFrameSink(&goodbye);
	pc_.AdvanceBy(FromSeconds(0.5));
	const std::string hash = host::HashHex(host::FrameHash(goodbye.frame));
	EXPECT_TRUE(hash == "e5e6f56a1fce7db7" || hash == "375f62ce22ef2807") << hash;
}

TEST(ShowData, ShortLongAndMissingFilesFillTheirBuffersAsFarAsTheyGo)
{
	// .001 holds half a picture, .005 more than a whole one, .002 is missing.
	const std::filesystem::path folder = test_support::TempPath("data");
	std::filesystem::create_directories(folder);
	auto write = [&folder](const char* extension, std::size_t bytes, std::uint8_t value) {
		std::ofstream out(folder / (std::string("QOLM\u00A0!") + extension), std::ios::binary);
		out << std::string(bytes, static_cast<char>(value));
	};
	write(".001", 32000, 7);
	write(".005", 70000, 9);

	platform::Pc pc(platform::PcConfig{.current_directory = folder});
	Show show(pc);
	pc.keyboard().ScheduleKey(0, FromSeconds(0.1), *platform::KeyStrokeForCharacter('y'));
	HoldEscape(pc, FromSeconds(0.2));
	int code = -1;
	try {
		show.Run();
	} catch (const platform::ProgramExit& exit) {
		code = exit.code;
	}
	// No load result is tested: the show runs to its end all the same.
	EXPECT_EQ(code, 0);
	const shared::SharedData& data = show.shared();
	EXPECT_EQ(data.RevealTop[31999], 7);
	EXPECT_EQ(data.RevealTop[32000], 0);
	EXPECT_EQ(data.LeafletBackground[63999], 9);
	EXPECT_EQ(data.RevealBottom[0], 0);
	EXPECT_EQ(data.TitleFont[0], 0);
}

} // namespace
} // namespace driver
