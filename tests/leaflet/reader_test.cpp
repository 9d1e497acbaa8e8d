#include "leaflet/reader.h"

#include "tests/leaflet/leaflet_fixture.h"
#include "tests/support/port_recorder.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <string>

namespace leaflet::test {
namespace {

constexpr std::uint8_t EscapeMake = 0x01;
constexpr std::uint8_t EscapeBreak = 0x81;
constexpr std::uint8_t SpaceMake = 0x39;
constexpr std::uint8_t SpaceBreak = 0xB9;

// Frames of a one-line page of 40 glyphs: calls from columns 0 to 10 see a
// glyph as their 30th byte and wait a frame.
constexpr std::uint64_t FullLineFrames = 11;
constexpr std::uint64_t SetUpFrames = 1;
constexpr std::uint64_t PageWaitFrames = 1024;
constexpr std::uint64_t WipeFrames = 201;

const std::string FullLine(40, 'A');

// Runs a reader over a fixture text and font, with keyboard codes sent at
// chosen frames: frame 0 is the first one formed after the reader starts.
class ReaderTest : public LeafletFixture {
protected:
	void Run(std::vector<std::uint8_t> text)
	{
		text_ = std::move(text);
		reader_ = std::make_unique<Reader>(pc_, display_, *shared_, text_, font_);
		start_ = pc_.vga().LastFrame().number + 1;
		hook_.on_frame = [this](const platform::Frame& frame) {
			const std::uint64_t n = frame.number - start_;
			if (const auto it = codes_at_frame_.find(n); it != codes_at_frame_.end()) {
				pc_.keyboard().SendCode(it->second);
			}
			if (on_frame_) {
				on_frame_(n);
			}
		};
		pc_.vga().SetFrameSink(&hook_);
		try {
			reader_->RunReader();
			returned_ = true;
		} catch (const platform::MachineStop&) {
		}
		frames_ = pc_.vga().LastFrame().number + 1 - start_;
	}

	// A key typed (pressed and released) in frame n.
	void TypeAt(std::uint64_t n)
	{
		codes_at_frame_[n] = SpaceMake;
		codes_at_frame_[n + 1] = SpaceBreak;
	}

	std::vector<std::uint8_t> font_ = DotFont();
	std::vector<std::uint8_t> text_;
	std::unique_ptr<Reader> reader_;
	FrameHook hook_;
	std::map<std::uint64_t, std::uint8_t> codes_at_frame_;
	std::function<void(std::uint64_t)> on_frame_;
	std::uint64_t start_ = 0;
	std::uint64_t frames_ = 0; // frames formed while the reader ran
	bool returned_ = false;
};

TEST_F(ReaderTest, SetUpShowsTheLineDoubledBackgroundIn400LinesWithItsPalette)
{
	struct ModeSets : platform::MachineObserver {
		int count = 0;
		void OnModeSet(platform::EmuTime, std::uint8_t) override { ++count; }
	} mode_sets;
	pc_.SetObserver(&mode_sets);
	for (std::size_t i = 0; i < shared::RawImageBytes; ++i) {
		shared_->LeafletBackground[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
	}
	// Entries the reader does not load keep what the scenes before left.
	std::uint8_t kept[2][3];
	std::copy_n(pc_.vga().DacEntry(100), 3, kept[0]);
	std::copy_n(pc_.vga().DacEntry(255), 3, kept[1]);
	Run(MakeText({{"A"}}));
	ASSERT_TRUE(returned_);

	EXPECT_EQ(mode_sets.count, 0);
	EXPECT_EQ(pc_.vga().LastFrame().width, 320);
	EXPECT_EQ(pc_.vga().LastFrame().height, 400);
	EXPECT_EQ(pc_.vga().LastFrame().start_address, 0);
	// Picture pixel (x, y) on screen rows 2y and 2y + 1 (the glyph's
	// single pixel at 0, 0 was wiped with the page).
	for (int y = 0; y < 200; ++y) {
		for (int x = 0; x < 320; ++x) {
			const std::uint8_t pixel = shared_->LeafletBackground[y * 320 + x];
			ASSERT_EQ(Pixel(x, 2 * y), pixel) << x << ", " << y;
			ASSERT_EQ(Pixel(x, 2 * y + 1), pixel) << x << ", " << y;
		}
	}
	struct Colour {
		int index;
		std::uint8_t red, green, blue;
	};
	const Colour colours[] = {
	    {0, 0, 0, 0},
	    {1, 34, 34, 34},
	    {2, 35, 35, 35},
	    {30, 63, 63, 63},
	    {31, 0, 0, 0}, // 64 keeps its low six bits
	    {32, 14, 0, 0},
	    {33, 0, 0, 0},
	    {63, 0, 0, 0},
	    {64, 21, 0, 0},
	    {96, 28, 0, 0},
	    {224, 56, 0, 0},
	    {100, kept[0][0], kept[0][1], kept[0][2]},
	    {255, kept[1][0], kept[1][1], kept[1][2]},
	};
	for (const Colour& c : colours) {
		const std::uint8_t* dac = pc_.vga().DacEntry(c.index);
		EXPECT_EQ(dac[0], c.red) << c.index;
		EXPECT_EQ(dac[1], c.green) << c.index;
		EXPECT_EQ(dac[2], c.blue) << c.index;
	}
}

// The window moves one byte and one cell a pass while a line takes 41
// bytes and 40 cells; every character must still land on its own cell at
// every pass, or a stray pixel stays on the page until the wipe.
TEST_F(ReaderTest, EveryCharacterLandsOnItsCellAndSettlesInColour2)
{
	const std::vector<std::string> lines = {FullLine, " A B  CD   EFG    HIJK     LMNOP      QR", "", "Z",
	                                        std::string(39, ' ') + "Y"};
	std::vector<std::vector<std::uint8_t>> snapshot(4, std::vector<std::uint8_t>(0x10000));
	on_frame_ = [&](std::uint64_t n) {
		// Well inside the page wait: writing takes fewer than 200 frames.
		if (n == 400) {
			for (int plane = 0; plane < 4; ++plane) {
				for (std::uint32_t offset = 0; offset < 0x10000; ++offset) {
					snapshot[plane][offset] = pc_.vga().Plane(plane, static_cast<std::uint16_t>(offset));
				}
			}
			throw platform::MachineStop("page written");
		}
	};
	Run(MakeText({{lines[0], lines[1], lines[2], lines[3], lines[4]}}));
	ASSERT_FALSE(returned_);

	std::vector<std::uint8_t> expected(0x10000, 0);
	for (std::size_t l = 0; l < lines.size(); ++l) {
		for (std::size_t c = 0; c < lines[l].size(); ++c) {
			if (lines[l][c] != ' ') {
				expected[1040 * l + 2 * c] = 2;
			}
		}
	}
	for (std::uint32_t offset = 0; offset < 0x10000; ++offset) {
		ASSERT_EQ(snapshot[0][offset], expected[offset]) << "offset " << offset;
	}
	for (int plane = 1; plane < 4; ++plane) {
		EXPECT_EQ(snapshot[plane], std::vector<std::uint8_t>(0x10000, 0)) << "plane " << plane;
	}
}

// The display start is written back to the leaflet page after every
// writer call: a start moved in the middle of the writing never shows.
TEST_F(ReaderTest, DisplayStartIsWrittenBackAfterEveryCall)
{
	std::vector<std::uint16_t> starts;
	on_frame_ = [&](std::uint64_t n) {
		starts.push_back(pc_.vga().LastFrame().start_address);
		if (n == 3) {
			display_.SetDisplayStart(1040);
		}
		if (n == 20) {
			throw platform::MachineStop("page written");
		}
	};
	Run(MakeText({{FullLine, FullLine}}));
	EXPECT_EQ(starts, std::vector<std::uint16_t>(21, 0));
}

// The set-up's register traffic in its order, for a text that ends at
// once: the 400-line registers on the present mode, the copy's plane
// selections, one frame, the palette records, display start 0, the grey
// ramp from entry 31 down.
TEST_F(ReaderTest, SetUpWritesItsRegistersInOrder)
{
	using platform::Write;
	platform::PortRecorder ports(pc_);
	Run({TextEnd});
	ASSERT_TRUE(returned_);

	std::vector<platform::PortTraffic> expected = {
	    Write(0x3C4, 0x0604, 16), Write(0x3C4, 0x0F02, 16), Write(0x3D4, 0x0014, 16),
	    Write(0x3D4, 0xE317, 16), Write(0x3D4, 0x09),       {0x3D5, 8, platform::PortOp::Read, 0x41},
	    Write(0x3D4, 0x4009, 16),
	};
	for (int group = 0; group < 16000; ++group) {
		for (int plane = 0; plane < 4; ++plane) {
			expected.push_back(Write(0x3C4, static_cast<std::uint16_t>((1 << plane) << 8 | 0x02), 16));
		}
	}
	// WaitRetraceEnd: the retrace bit set, then clear.
	expected.push_back({0x3DA, 8, platform::PortOp::Poll, 0x08});
	expected.push_back({0x3DA, 8, platform::PortOp::Poll, 0x00});
	auto record = [&expected](std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
		expected.push_back(Write(0x3C8, index));
		expected.push_back(Write(0x3C9, red));
		expected.push_back(Write(0x3C9, green));
		expected.push_back(Write(0x3C9, blue));
	};
	record(32, 14, 0, 0);
	for (int index = 33; index <= 63; ++index) {
		record(static_cast<std::uint8_t>(index), 0, 0, 0);
	}
	for (int step = 0; step < 6; ++step) {
		record(static_cast<std::uint8_t>(64 + 32 * step), static_cast<std::uint8_t>(21 + 7 * step), 0, 0);
	}
	record(0, 0, 0, 0);
	expected.push_back(Write(0x3D4, 0x000D, 16));
	expected.push_back(Write(0x3D4, 0x000C, 16));
	for (int n = 31; n >= 1; --n) {
		const auto v = static_cast<std::uint8_t>(33 + n);
		record(static_cast<std::uint8_t>(n), v, v, v);
	}
	// The VGA's ports (the BIOS timer tick may come between); the poll
	// values are the last reads, compared by the retrace bit.
	std::vector<platform::PortTraffic> traffic = platform::Traffic(ports.To(0x3C0, 0x3DF));
	EXPECT_EQ(traffic.size(), expected.size());
	for (std::size_t i = 0; i < std::min(traffic.size(), expected.size()); ++i) {
		if (expected[i].op == platform::PortOp::Poll) {
			EXPECT_EQ(traffic[i].port, expected[i].port) << i;
			EXPECT_EQ(traffic[i].op, expected[i].op) << i;
			EXPECT_EQ(traffic[i].value & 0x08, expected[i].value) << i;
		} else {
			ASSERT_EQ(traffic[i], expected[i]) << i;
		}
	}
}

// Port 60h is read once a pass, but not on a pass that moves to a new line,
// nor in the page wait or the wipe; the display start is written after
// every call that did not read TextEnd.
TEST_F(ReaderTest, ReadsPort60OnceAPassAndWritesTheStartAfterEveryCall)
{
	platform::PortRecorder ports(pc_);
	// 83 bytes: two lines, TextEnd at 82. The pass of the call from 40 (the
	// LineEnd) moves to the second line; on the page's last line nothing
	// takes one off ColumnCount, so it reaches 40 on the pass of the call
	// from the line's last column (80), which counts as a new line too.
	Run(MakeText({{FullLine, FullLine}}));
	ASSERT_TRUE(returned_);
	int port60_reads = 0;
	int start_writes = 0;
	for (const platform::PortAccess& access : ports.accesses) {
		port60_reads += access.port == 0x60;
		start_writes += access.port == 0x3D4 && access.op == platform::PortOp::Write && access.width == 16 &&
		                (access.value & 0xFF) == 0x0D;
	}
	EXPECT_EQ(port60_reads, 82 - 2);
	EXPECT_EQ(start_writes, 1 + 82);
}

struct WaitCase {
	const char* what;
	int pages;
	std::vector<std::uint64_t> typed_at; // frames at which a key is typed
	std::uint64_t frames;
};

void PrintTo(const WaitCase& c, std::ostream* out)
{
	*out << c.what;
}

class PageWaitTest : public ReaderTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(PageWaitTest, LastsUntilAKeyOr1024Frames)
{
	const WaitCase& c = GetParam();
	for (std::uint64_t n : c.typed_at) {
		TypeAt(n);
	}
	Run(c.pages == 1 ? MakeText({{FullLine}}) : MakeText({{FullLine}, {FullLine}}));
	ASSERT_TRUE(returned_);
	EXPECT_EQ(frames_, c.frames);
	EXPECT_FALSE(pc_.BiosKeyWaiting());
	// The wipe leaves the bare background.
	EXPECT_EQ(Pixel(0, 0), 0);
}

constexpr std::uint64_t Written = SetUpFrames + FullLineFrames;

INSTANTIATE_TEST_SUITE_P(
    Keys, PageWaitTest,
    ::testing::Values(WaitCase{"NoKey", 1, {}, Written + PageWaitFrames + WipeFrames},
                      // A key typed while the page is written ends the wait after its first frame.
                      WaitCase{"KeyWhileWriting", 1, {5}, Written + 1 + WipeFrames},
                      WaitCase{"KeyInTheWait", 1, {Written + 300}, Written + 301 + WipeFrames},
                      // Keys typed during the wipe are discarded: the next page waits in full.
                      WaitCase{"KeysInTheWipe",
                               2,
                               {5, Written + 50, Written + 150},
                               Written + 1 + WipeFrames + FullLineFrames + PageWaitFrames + WipeFrames}),
    [](const ::testing::TestParamInfo<WaitCase>& param_info) { return std::string(param_info.param.what); });

struct EscapeCase {
	const char* what;
	int pages;
	// ESC pressed in the first frame the writer call from this text index
	// waits in (or, with from_frame, at that frame), released `held` frames
	// later (0: held to the end).
	std::uint16_t text_index;
	std::uint64_t from_frame;
	std::uint64_t held;
	bool reader_ends;
	std::uint16_t text_index_at_end;
};

void PrintTo(const EscapeCase& c, std::ostream* out)
{
	*out << c.what;
}

class EscapeTest : public ReaderTest, public ::testing::WithParamInterface<EscapeCase> {};

TEST_P(EscapeTest, IsSeenAtPort60OncePerPassButNotOnANewLine)
{
	const EscapeCase& c = GetParam();
	std::uint64_t pressed = 0;
	on_frame_ = [&](std::uint64_t n) {
		const std::uint16_t text_index = reader_->state().TextIndex;
		if (pressed == 0 && (c.from_frame ? n == c.from_frame : text_index == c.text_index)) {
			pressed = n;
			pc_.keyboard().SendCode(EscapeMake);
		} else if (pressed != 0 && c.held != 0 && n == pressed + c.held) {
			pc_.keyboard().SendCode(EscapeBreak);
		}
		// Far enough on: the reader did not end.
		if (text_index >= 45 && text_index < 0xFFFF) {
			throw platform::MachineStop("went on");
		}
	};
	Run(c.pages == 1 ? MakeText({{FullLine, FullLine}}) : MakeText({{FullLine}, {FullLine}}));
	EXPECT_EQ(returned_, c.reader_ends);
	if (c.reader_ends) {
		EXPECT_EQ(reader_->state().TextIndex, c.text_index_at_end);
	}
}

INSTANTIATE_TEST_SUITE_P(Passes, EscapeTest,
                         ::testing::Values(
                             // Seen by the test after the call that waited in its frame.
                             EscapeCase{"SeenAfterTheCall", 1, 5, 0, 1, true, 6},
                             EscapeCase{"SeenOnTheLastPassOfALine", 1, 39, 0, 1, true, 40},
                             // The pass whose call starts on the LineEnd moves to a new line and skips the test.
                             EscapeCase{"MissedOnANewLinePass", 1, 40, 0, 1, false, 0},
                             // In a page wait ESC is a key like any other; the reader ends only if port 60h still
                             // holds its make code after the wipe, at the next test.
                             EscapeCase{"ReleasedInThePageWait", 2, 0, Written + 10, 5, false, 0},
                             EscapeCase{"HeldThroughThePageWait", 2, 0, Written + 10, 0, true, 41}),
                         [](const ::testing::TestParamInfo<EscapeCase>& param_info) {
	                         return std::string(param_info.param.what);
                         });

// The real leaflet, with a key typed in every frame so that each page wait
// lasts one frame: one writer call a text byte, and a frame for each call
// whose 30th byte is a glyph.
TEST_F(ReaderTest, RealTextTakesAWriterCallAByteAndWaitsWhereTheWindowEndsOnAGlyph)
{
	std::uint64_t pages = 0;
	std::uint64_t waiting_calls = 0;
	for (std::size_t i = 0; i < LeafletText.size(); ++i) {
		pages += LeafletText[i] == PageMark;
		bool window_cut = false;
		for (std::size_t d = 0; d < 29 && !window_cut; ++d) {
			const std::uint8_t b = TextByte(LeafletText, static_cast<std::uint16_t>(i + d));
			window_cut = b == PageMark || b == TextEnd;
		}
		const std::uint8_t last = TextByte(LeafletText, static_cast<std::uint16_t>(i + 29));
		waiting_calls += !window_cut && last != Space && last != LineEnd && last != PageMark && last != TextEnd;
	}
	on_frame_ = [this](std::uint64_t n) { TypeAt(n + 1); };
	text_ = {LeafletText.begin(), LeafletText.end()};
	font_ = {LeafletFont.begin(), LeafletFont.end()};
	Run(text_);
	ASSERT_TRUE(returned_);
	EXPECT_EQ(pages, 29u);
	// The call that read TextEnd started on the text's last byte.
	EXPECT_EQ(reader_->state().TextIndex + 1u, LeafletText.size());
	EXPECT_EQ(frames_ - SetUpFrames - pages * (1 + WipeFrames), waiting_calls);
}

} // namespace
} // namespace leaflet::test
