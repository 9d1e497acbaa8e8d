// The module loader on fixture modules: layouts, patterns, the samples in
// the card's memory, failures, and the mends for files outside the model.

#include "tests/music/player_rig.h"

#include <gtest/gtest.h>

#include <functional>

namespace music_test {
namespace {

using music::Player;

std::uint8_t Dram(PlayerRig& rig, std::uint32_t address)
{
	return rig.pc().gf1().dram().Read(address);
}

// The sample's bytes are on the card as the file held them.
void ExpectSampleOnCard(PlayerRig& rig, int number, std::uint32_t bytes)
{
	// A failed ASSERT leaves only this helper, and the caller's later checks still run. The length
	// comes first so that the loop covers just the bytes the player says it holds.
	const music::SampleInfo& info = rig.player.sample(number);
	ASSERT_EQ(info.length, bytes) << "sample " << number;
	for (std::uint32_t i = 0; i < bytes; ++i) {
		ASSERT_EQ(static_cast<std::int8_t>(Dram(rig, info.dramStart + i)), FixtureModule::RampByte(number, i))
		    << "sample " << number << " byte " << i;
	}
}

struct LoadCase {
	const char* name;
	FixtureModule module;
	std::function<void(PlayerRig&)> check;
	// Size the file is cut to; the default keeps it whole.
	std::size_t truncate_to = SIZE_MAX;
	bool large = false; // too many port accesses to record
};

FixtureModule TwoSamples(std::string tag = "M.K.")
{
	FixtureModule m(std::move(tag));
	m.Sample(1, Plain(100)).Sample(2, Plain(50));
	return m;
}

// Each case puts one rule of the loader into a small module, and its expected numbers follow from
// the sizes used there. On the card a sample takes its length plus one byte, because its last byte
// is stored once more; that is why addresses below are one higher per sample than the lengths
// alone would give.
std::vector<LoadCase> LoadCases()
{
	std::vector<LoadCase> cases;
	struct Tag {
		const char* tag;
		int channels;
		int master;
		std::vector<int> pans; // of voices 0..channels - 1
	};
	// Pan positions by voice number. The 6-voice list is not the start of the 8-voice one: voice 5
	// has 6 in the first and 9 in the second.
	const std::vector<int> pans4{6, 9, 9, 6};
	const std::vector<int> pans6{6, 6, 9, 9, 9, 6};
	const std::vector<int> pans8{6, 6, 9, 9, 9, 9, 6, 6};
	for (const Tag& t : {Tag{"M.K.", 4, 64, pans4}, Tag{"FLT4", 4, 64, pans4}, Tag{"6CHN", 6, 48, pans6},
	                     Tag{"8CHN", 8, 32, pans8}, Tag{"OCTA", 8, 32, pans8}}) {
		FixtureModule m(t.tag, t.channels);
		// Record 31 exists only in the larger layout. Records 2 to 30 keep a length of 0 and add
		// no data, so sample 31's bytes directly follow sample 1's.
		m.Sample(1, Plain(10)).Sample(31, Plain(10));
		m.Put(0, 0, t.channels - 1, Cell{1, 428, 0xC, 0x20});
		// The tag entry is captured by value because the check runs after the loop, and this
		// function, have ended.
		cases.push_back({t.tag, m, [t](PlayerRig& rig) {
			                 EXPECT_TRUE(rig.player.has31Samples());
			                 EXPECT_EQ(rig.player.channelCount(), t.channels);
			                 EXPECT_EQ(rig.player.masterVolume(), t.master);
			                 // Patterns from 1084: the last channel's cell of row 0.
			                 const std::uint8_t* cell =
			                     rig.pc().Memory(rig.player.patternSegment()).data() + 4 * (t.channels - 1);
			                 EXPECT_EQ(cell[0], 0x01);
			                 EXPECT_EQ(cell[1], 0xAC);
			                 EXPECT_EQ(cell[2], 0x1C);
			                 EXPECT_EQ(cell[3], 0x20);
			                 ExpectSampleOnCard(rig, 31, 20);
			                 std::vector<int> pans;
			                 for (int v = 0; v < t.channels; ++v) {
				                 pans.push_back(rig.pc().gf1().voice(v).pan);
			                 }
			                 EXPECT_EQ(pans, t.pans);
		                 }});
	}
	{
		// Any other tag: 15 samples, 4 channels, patterns from offset 600.
		FixtureModule m("");
		m.Song(3, 0, {0, 1, 0}).Sample(1, Plain(8)).Sample(15, Plain(8));
		// The last cell of the last pattern, at 1024 + 63 * 16 + 12 = 2044 of 2048 bytes, so a
		// wrong pattern offset or size would miss it. Sample 15 and effect 0xF fill both halves of
		// byte 2, giving 0xFF.
		m.Put(1, 63, 3, Cell{15, 113, 0xF, 0x06});
		cases.push_back({"15 samples", m, [](PlayerRig& rig) {
			                 EXPECT_FALSE(rig.player.has31Samples());
			                 EXPECT_EQ(rig.player.channelCount(), 4);
			                 EXPECT_EQ(rig.player.masterVolume(), 64);
			                 EXPECT_EQ(rig.player.songLength(), 3);
			                 EXPECT_EQ(rig.player.patternCount(), 2);
			                 const std::uint8_t* cell =
			                     rig.pc().Memory(rig.player.patternSegment()).data() + 1024 + 63 * 16 + 12;
			                 EXPECT_EQ(cell[0], 0x00);
			                 EXPECT_EQ(cell[1], 113);
			                 EXPECT_EQ(cell[2], 0xFF);
			                 ExpectSampleOnCard(rig, 15, 16);
			                 EXPECT_EQ(rig.pc().gf1().voice(1).pan, 9);
		                 }});
	}
	{
		// Entries behind the song length count for the pattern count.
		FixtureModule m;
		m.Song(2, 0, {0, 1, 2}).Order(100, 5).Sample(1, Plain(20));
		cases.push_back({"pattern count", m, [](PlayerRig& rig) {
			                 EXPECT_EQ(rig.player.patternCount(), 6);
			                 EXPECT_EQ(rig.pc().Memory(rig.player.patternSegment()).size(), 6u * 1024);
			                 ExpectSampleOnCard(rig, 1, 40);
		                 }});
	}
	{
		// Length words 0, 1 and 2 are empty samples; their data is skipped.
		FixtureModule m;
		// The three short samples still have 0 + 2 + 4 = 6 bytes in the file. Sample 4 matches its
		// own ramp only if the loader steps over them.
		m.Sample(1, Plain(0)).Sample(2, Plain(1)).Sample(3, Plain(2)).Sample(4, Plain(10));
		cases.push_back({"empty samples", m, [](PlayerRig& rig) {
			                 for (int s = 1; s <= 3; ++s) {
				                 EXPECT_EQ(rig.player.sample(s).length, 0) << s;
				                 EXPECT_EQ(rig.player.sample(s).dramStart, 0u) << s;
			                 }
			                 EXPECT_EQ(rig.player.sample(4).dramStart, 0u);
			                 ExpectSampleOnCard(rig, 4, 20);
			                 EXPECT_EQ(rig.player.dramNext(), 21u);
		                 }});
	}
	cases.push_back({"two samples back to back", TwoSamples(), [](PlayerRig& rig) {
		                 EXPECT_EQ(rig.player.sample(1).dramStart, 0u);
		                 // 200 bytes and the repeated last byte put the second sample at 201; its
		                 // 100 bytes and their repeat end at 302, which must stay untouched.
		                 EXPECT_EQ(rig.player.sample(2).dramStart, 201u);
		                 EXPECT_EQ(rig.player.dramNext(), 302u);
		                 ExpectSampleOnCard(rig, 1, 200);
		                 ExpectSampleOnCard(rig, 2, 100);
		                 EXPECT_EQ(Dram(rig, 200), Dram(rig, 199));
		                 EXPECT_EQ(Dram(rig, 301), Dram(rig, 300));
		                 EXPECT_EQ(Dram(rig, 302), 0);
	                 }});
	// The same stored loop is read in both layouts: 10 and 20 are words with the M.K. tag, so 20
	// and 40 bytes, but already bytes without it. Of the finetune byte 0xF9 the low nibble 9 is
	// kept, and volume 70 is kept as it is.
	for (const char* tag : {"M.K.", ""}) {
		FixtureModule m(tag);
		FixtureSample s = Plain(100);
		s.loop_start = 10;
		s.loop_length = 20;
		s.finetune = 0xF9;
		s.volume = 70;
		m.Sample(1, s);
		const bool words = std::string(tag) == "M.K.";
		cases.push_back({words ? "loop in words" : "loop in bytes", m, [words](PlayerRig& rig) {
			                 EXPECT_EQ(rig.player.sample(1).loopStart, words ? 20 : 10);
			                 EXPECT_EQ(rig.player.sample(1).loopLength, words ? 40 : 20);
			                 EXPECT_EQ(rig.player.sample(1).finetune, 9);
			                 EXPECT_EQ(rig.player.sample(1).defaultVolume, 70);
		                 }});
	}
	{
		FixtureModule m;
		FixtureSample s = Plain(200);
		s.loop_start = 50;
		// In bytes the loop starts at 100 and is 500 long, but the sample has 400, so 300 remain.
		s.loop_length = 250;
		m.Sample(1, s);
		cases.push_back({"loop cut to the sample", m, [](PlayerRig& rig) {
			                 EXPECT_EQ(rig.player.sample(1).loopStart, 100);
			                 EXPECT_EQ(rig.player.sample(1).loopLength, 300);
		                 }});
	}

	// Mends for files outside the model.
	{
		FixtureModule m;
		m.Song(200, 0, {0, 1});
		cases.push_back({"song length above 128", m, [](PlayerRig& rig) { EXPECT_EQ(rig.player.songLength(), 128); }});
	}
	{
		// 66,000 bytes keep 65,534; the next sample is read behind all of them.
		FixtureModule m;
		// Sample 2's ramp also shows that the loader skipped the 66,000 - 65,534 = 466 bytes it
		// did not keep.
		m.Sample(1, Plain(33000)).Sample(2, Plain(10));
		cases.push_back({"sample of 64 KiB or more", m, [](PlayerRig& rig) {
			                 ExpectSampleOnCard(rig, 1, 65534);
			                 EXPECT_EQ(rig.player.sample(2).dramStart, 65535u);
			                 ExpectSampleOnCard(rig, 2, 20);
		                 }});
	}
	{
		FixtureModule m;
		FixtureSample past = Plain(10);
		// Word 15 is byte 30, behind the sample's 20 bytes, so the loop is dropped altogether. The
		// wide one starts inside its 65,534 bytes and is only shortened, to 65,534 - 60,000 =
		// 5,534.
		past.loop_start = 15;
		past.loop_length = 5;
		FixtureSample wide = Plain(32767);
		wide.loop_start = 30000;  // 60,000 bytes
		wide.loop_length = 10000; // 20,000 bytes: 80,000 passes 65,535
		m.Sample(1, past).Sample(2, wide);
		cases.push_back({"loop past the sample or past 65535", m, [](PlayerRig& rig) {
			                 EXPECT_EQ(rig.player.sample(1).loopLength, 0);
			                 EXPECT_EQ(rig.player.sample(1).loopStart, 0);
			                 EXPECT_EQ(rig.player.sample(2).loopStart, 60000);
			                 EXPECT_EQ(rig.player.sample(2).loopLength, 5534);
		                 }});
	}
	{
		// Sixteen samples of 65,534 bytes fill the card to 1,048,560; the
		// seventeenth does not fit and stays empty, an eighteenth of 10
		// bytes still fits behind the sixteenth.
		FixtureModule m;
		// With the repeated byte each sample takes 65,535 bytes, and 16 * 65,535 = 1,048,560. That
		// leaves 16 bytes of the card's 1 MiB, enough for the eighteenth sample's 11.
		for (int s = 1; s <= 17; ++s) {
			m.Sample(s, Plain(32767));
		}
		m.Sample(18, Plain(5));
		cases.push_back({"card memory full", m,
		                 [](PlayerRig& rig) {
			                 EXPECT_EQ(rig.player.sample(16).dramStart, 15u * 65535);
			                 EXPECT_EQ(rig.player.sample(17).length, 0);
			                 EXPECT_EQ(rig.player.sample(17).dramStart, 0u);
			                 EXPECT_EQ(rig.player.sample(18).dramStart, 16u * 65535);
			                 ExpectSampleOnCard(rig, 18, 10);
			                 // The start of the card still holds sample 1, so the sample that did
			                 // not fit has not wrapped round onto it.
			                 EXPECT_EQ(static_cast<std::int8_t>(Dram(rig, 0)), FixtureModule::RampByte(1, 0));
		                 },
		                 SIZE_MAX, true});
	}
	{
		// The file ends 60 bytes into the second sample: the rest of it is
		// zeros on the card, not the first sample's bytes left in the
		// staging buffer.
		const FixtureModule m = TwoSamples();
		const std::size_t end = 1084 + 1024 + 200 + 60;
		cases.push_back({"file shorter than its header", m,
		                 [](PlayerRig& rig) {
			                 EXPECT_TRUE(rig.player.fileShort());
			                 ExpectSampleOnCard(rig, 1, 200);
			                 for (std::uint32_t i = 0; i < 100; ++i) {
				                 const auto byte = static_cast<std::int8_t>(Dram(rig, 201 + i));
				                 ASSERT_EQ(byte, i < 60 ? FixtureModule::RampByte(2, i) : 0) << i;
			                 }
		                 },
		                 end});
		// The cut falls 100 bytes into the pattern, so no sample data is left. The load still
		// succeeds, sample 1 keeps the length from its record, and its place on the card reads as
		// zeros.
		cases.push_back({"file ends in the patterns", m,
		                 [](PlayerRig& rig) {
			                 const auto patterns = rig.pc().Memory(rig.player.patternSegment());
			                 for (std::size_t i = 100; i < 1024; ++i) {
				                 ASSERT_EQ(patterns[i], 0) << i;
			                 }
			                 EXPECT_EQ(rig.player.sample(1).length, 200);
			                 EXPECT_EQ(Dram(rig, 0), 0);
		                 },
		                 1084 + 100});
	}
	return cases;
}

TEST(ModuleLoader, FixtureModules)
{
	for (const LoadCase& c : LoadCases()) {
		SCOPED_TRACE(c.name);
		// The last argument turns off port recording for the large case.
		PlayerRig rig(c.module, platform::PcConfig{}, c.truncate_to, !c.large);
		EXPECT_EQ(rig.Load(), music::LoadOk);
		EXPECT_EQ(rig.player.loadError(), music::LoadOk);
		EXPECT_EQ(rig.machine.opens, 1);
		// One open and one close for each load, including the files that end early.
		EXPECT_EQ(rig.machine.closes, 1);
		c.check(rig);
	}
}

TEST(ModuleLoader, MissingFileGivesCode1)
{
	PlayerRig rig;
	EXPECT_EQ(rig.Load("NOSUCH.MOD"), music::LoadOpenFailed);
	EXPECT_EQ(rig.player.loadError(), music::LoadOpenFailed);
	// Nothing was allocated, so the pattern segment stays 0.
	EXPECT_EQ(rig.player.patternSegment(), 0);
}

// Too little memory for the pattern block, or for the staging block behind
// it: code 3, the file closed, the pans written all the same, no sample on
// the card.
TEST(ModuleLoader, FailedAllocationGivesCode3WithThePansWritten)
{
	FixtureModule m("6CHN", 6);
	m.Song(1, 0, {3}).Sample(1, Plain(100)); // 4 patterns: 6,144 bytes, 384 paragraphs
	struct Case {
		const char* name;
		std::uint16_t free_paragraphs; // behind the shrunk program block
		bool patterns_allocated;
	};
	// 100 paragraphs are fewer than the 384 the patterns need, so the first allocation fails. With
	// 2000 the patterns fit, and the staging block then fails in the 1616 or fewer that remain.
	for (const Case c : {Case{"pattern block", 100, false}, Case{"staging block", 2000, true}}) {
		SCOPED_TRACE(c.name);
		// The program's segment is known only once a machine exists, so one with the default setup
		// is built just to ask for it.
		platform::PcConfig probe_config;
		platform::Pc probe(probe_config);
		platform::PcConfig config;
		// 0x46C paragraphs is the size the program block is shrunk to. DOS keeps a one-paragraph
		// control block ahead of each memory block, and one paragraph is added here before the
		// free ones.
		config.memory_top_segment = static_cast<std::uint16_t>(probe.ProgramSegment() + 0x46C + 1 + c.free_paragraphs);
		PlayerRig rig(m, config);
		EXPECT_EQ(rig.Load(), music::LoadNoMemory);
		EXPECT_EQ(rig.player.loadError(), music::LoadNoMemory);
		EXPECT_EQ(rig.machine.closes, 1);
		EXPECT_EQ(rig.player.patternSegment() != 0, c.patterns_allocated);
		EXPECT_EQ(rig.player.sample(1).length, 0);
		EXPECT_EQ(rig.player.dramNext(), 0u);
		const int pans[] = {6, 6, 9, 9, 9, 6};
		for (int v = 0; v < 6; ++v) {
			EXPECT_EQ(rig.pc().gf1().voice(v).pan, pans[v]) << v;
		}
		// After the staging failure the pattern block is still held and has to be freed here.
		// After the pattern failure there is none, and the call must cope with that too.
		rig.player.FreeModule();
		EXPECT_EQ(rig.player.patternSegment(), 0);
	}
}

// Every byte goes to the card through both address registers, and the last
// byte once more behind the sample.
TEST(ModuleLoader, UploadWritesBothAddressRegistersBeforeEveryByte)
{
	FixtureModule m;
	// Sample 1 is empty and must cause no writes. The others have 6 bytes each and one repeat, so
	// 14 writes are expected.
	m.Sample(1, Plain(0)).Sample(2, Plain(3)).Sample(3, Plain(3));
	PlayerRig rig(m);
	// The set-up steps are made one by one so that the recording can be cleared just before
	// LoadModule. Otherwise port writes made during set-up would mix with the upload.
	rig.pc().DosResize(rig.pc().ProgramSegment(), 0x46C);
	rig.player.PlayerInit();
	rig.player.PlayerDefaults();
	rig.ports().Clear();
	rig.player.LoadModule(ModuleName);

	std::vector<std::uint32_t> addresses;
	std::vector<std::uint8_t> bytes;
	std::uint32_t low = 0;
	std::uint32_t high = 0;
	// Address register writes since the last data byte. It must be 2 at each byte, so an upload
	// that set the high part only when it changed would fail.
	int registers_since_byte = 0;
	int reg = 0;
	for (const PortAccess& a : rig.ports().accesses) {
		if (a.op != PortOp::Write) {
			continue;
		}
		// This port selects a register, and what a later data write means depends on it, so the
		// last selection is remembered.
		if (a.port == 0x323) {
			reg = a.value;
		} else if (a.port == 0x324 && a.width == 16 && reg == 0x43) {
			low = a.value;
			++registers_since_byte;
		} else if (a.port == 0x325 && reg == 0x44) {
			high = a.value;
			++registers_since_byte;
		} else if (a.port == 0x327) {
			EXPECT_EQ(registers_since_byte, 2);
			registers_since_byte = 0;
			// The high register supplies the bits from 16 up, the low one the 16 below.
			addresses.push_back((high << 16) | low);
			bytes.push_back(static_cast<std::uint8_t>(a.value));
		}
	}
	const std::vector<std::uint32_t> expected_addresses = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
	EXPECT_EQ(addresses, expected_addresses);
	ASSERT_EQ(bytes.size(), 14u);
	// Sample 2 fills writes 0 to 5 with its repeat at 6; sample 3 fills 7 to 12 with its repeat at
	// 13.
	EXPECT_EQ(bytes[6], bytes[5]);
	EXPECT_EQ(bytes[13], bytes[12]);
	EXPECT_EQ(static_cast<std::int8_t>(bytes[7]), FixtureModule::RampByte(3, 0));
}

} // namespace
} // namespace music_test
