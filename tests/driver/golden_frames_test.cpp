// The whole show as a viewer sees it: each run of the golden frame table
// headless without sound, with the run's keys, against the table's frame
// hashes at its instants. scripts/rewrite-golden-frames rewrites the hashes
// from a run and writes the pictures of those instants.

#include "host/kit/key_list.h"
#include "host/kit/recorded_run.h"
#include "host/output/frame_hash.h"
#include "platform/pc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace driver {
namespace {

using platform::EmuTime;

struct Instant {
	std::string seconds; // as the table writes it
	EmuTime at = 0;
	std::string hash;
	std::string what;
};

struct GoldenRun {
	std::string keys;
	std::vector<Instant> instants;
};

// The run of that name in the table: its keys and its instants in order.
GoldenRun ReadRun(const std::string& name)
{
	std::ifstream table(QOLM_SOURCE_DIR "/tests/driver/golden_frames.txt");
	EXPECT_TRUE(table) << "no golden frame table";
	GoldenRun run;
	bool in_run = false;
	std::string line;
	while (std::getline(table, line)) {
		std::istringstream fields(line);
		std::string first;
		if (!(fields >> first) || first[0] == '#') {
			continue;
		}
		if (first == "run") {
			std::string run_name;
			fields >> run_name;
			in_run = run_name == name;
			if (in_run) {
				fields >> run.keys;
			}
			continue;
		}
		if (!in_run) {
			continue;
		}
		Instant instant;
		instant.seconds = first;
		instant.at = platform::FromSeconds(frontends::ParseSeconds(first, "instant"));
		fields >> instant.hash >> std::ws;
		std::getline(fields, instant.what);
		if (!run.instants.empty()) {
			EXPECT_GT(instant.at, run.instants.back().at) << "instants out of order at " << first;
		}
		run.instants.push_back(instant);
	}
	EXPECT_FALSE(run.instants.empty()) << "no run " << name << " in the golden frame table";
	return run;
}

// The hash of the last frame formed at or before each instant. Only frames
// less than a frame period or two before an instant are hashed: one of them
// is the last one, as frames come at least 60 times a second.
class FramesAtInstants : public platform::FrameSink {
public:
	explicit FramesAtInstants(const std::vector<Instant>& instants)
	{
		for (const Instant& instant : instants) {
			at_.push_back(instant.at);
		}
	}

	void OnFrame(const platform::Frame& frame) override
	{
		while (hashes_.size() < at_.size() && frame.time > at_[hashes_.size()]) {
			hashes_.push_back(held_);
		}
		if (hashes_.size() < at_.size()) {
			held_ = at_[hashes_.size()] - frame.time < Window ? host::HashHex(host::FrameHash(frame))
			                                                  : "no frame in the 50 ms before";
		}
	}

	// At the end of the run the last frame stands for the instants left.
	std::vector<std::string> Finish()
	{
		while (hashes_.size() < at_.size()) {
			hashes_.push_back(held_);
		}
		return hashes_;
	}

private:
	static constexpr EmuTime Window = 50 * platform::PicosPerMilli;
	std::vector<EmuTime> at_;
	std::vector<std::string> hashes_;
	std::string held_ = "no frame yet";
};

class GoldenFrames : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenFrames, EachInstantShowsTheTablesFrame)
{
	const GoldenRun run = ReadRun(GetParam());
	platform::PcConfig config;
	config.current_directory = QOLM_DATA_DIR;
	platform::Pc pc(config);
	FramesAtInstants frames(run.instants);
	pc.vga().SetFrameSink(&frames);
	const frontends::RecordedRun recorded = frontends::RunRecorded(pc, frontends::ParseKeyList(run.keys));
	EXPECT_FALSE(recorded.stopped) << *recorded.stopped;
	EXPECT_EQ(recorded.code, 0);

	const std::vector<std::string> hashes = frames.Finish();
	std::string differences;
	for (std::size_t i = 0; i < run.instants.size(); ++i) {
		const Instant& instant = run.instants[i];
		if (hashes[i] != instant.hash) {
			differences += "  " + instant.seconds + " s (" + instant.what + "): " + instant.hash + " in the table, " +
			               hashes[i] + " now\n";
		}
	}
	EXPECT_TRUE(differences.empty())
	    << "frames that differ from the table:\n"
	    << differences
	    << "If the change is meant, run scripts/rewrite-golden-frames, look at the pictures it writes and commit the "
	       "table.";
}

std::string RunName(const ::testing::TestParamInfo<const char*>& run)
{
	return run.param;
}

INSTANTIATE_TEST_SUITE_P(Show, GoldenFrames, ::testing::Values("keyed", "unkeyed"), RunName);

} // namespace
} // namespace driver
