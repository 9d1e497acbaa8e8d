// The front ends when the host fails them: no display, no audio device, an
// audio device lost while playing (SDL's disk driver writing to /dev/full
// fails its first write), and data files missing or short.

#include "tests/fuzz/show_data.h"
#include "tests/support/temp_path.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Result {
	int code;
	std::vector<std::string> lines; // of standard error, SDL's own log left out
};

// Runs a program of the build with the environment given; `interrupt_after`
// sends it SIGINT after that many seconds, as Ctrl+C would.
Result RunWith(const std::string& environment, const std::string& program, const std::string& interrupt_after = "")
{
	const fs::path err = test_support::TempPath("stderr.txt");
	const std::string timeout =
	    interrupt_after.empty() ? "" : "timeout --preserve-status -s INT " + interrupt_after + " ";
	const std::string command = "env " + environment + " " + timeout + QOLM_BIN_DIR + "/" + program +
	                            " </dev/null >/dev/null 2>" + err.string();
	const int status = std::system(command.c_str());
	Result result{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}};
	std::ifstream in(err);
	for (std::string line; std::getline(in, line);) {
		if (line.rfind("CRITICAL: ", 0) != 0) {
			result.lines.push_back(line);
		}
	}
	return result;
}

std::string Joined(const std::vector<std::string>& lines)
{
	std::ostringstream out;
	for (const std::string& line : lines) {
		out << line << '\n';
	}
	return out.str();
}

const std::string Module = std::string("'") + QOLM_DATA_DIR + "/QOLM\u00A0!.003'";
constexpr const char* NoAudioDevice = "SDL_AUDIODRIVER=none-such";
constexpr const char* LostAudioDevice = "SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/full";

TEST(FrontEndFaults, ShowWithoutADisplayFailsWithOneLineAndCode1)
{
	const Result result = RunWith("SDL_VIDEODRIVER=x11 DISPLAY=", "qolm");
	EXPECT_EQ(result.code, 1);
	ASSERT_EQ(result.lines.size(), 1u) << Joined(result.lines);
	EXPECT_EQ(result.lines[0].rfind("qolm: cannot open a window: ", 0), 0u) << result.lines[0];
}

TEST(FrontEndFaults, ShowRunsSilentWithOneWarningWithoutAnAudioDevice)
{
	// It runs on (waiting at the question) until Ctrl+C ends it.
	const Result result = RunWith(std::string("SDL_VIDEODRIVER=dummy ") + NoAudioDevice, "qolm", "3");
	EXPECT_EQ(result.code, 130);
	ASSERT_EQ(result.lines.size(), 1u) << Joined(result.lines);
	EXPECT_NE(result.lines[0].find("qolm: no audio"), std::string::npos);
	EXPECT_NE(result.lines[0].find("running silent"), std::string::npos);
}

TEST(FrontEndFaults, ShowGoesOnSilentWhenItsAudioDeviceIsLost)
{
	const Result result = RunWith(std::string("SDL_VIDEODRIVER=dummy ") + LostAudioDevice, "qolm", "3");
	EXPECT_EQ(result.code, 130);
	ASSERT_EQ(result.lines.size(), 1u) << Joined(result.lines);
	EXPECT_EQ(result.lines[0], "qolm: the audio device was lost; running silent");
}

TEST(FrontEndFaults, ModplayPlaysToItsEndSilentWithoutOrLosingItsAudioDevice)
{
	for (const char* environment : {NoAudioDevice, LostAudioDevice}) {
		SCOPED_TRACE(environment);
		const Result result = RunWith(environment, "qolm-modplay --seconds 1 " + Module);
		EXPECT_EQ(result.code, 0);
		ASSERT_EQ(result.lines.size(), 1u) << Joined(result.lines);
		EXPECT_EQ(result.lines[0].rfind("qolm-modplay: ", 0), 0u);
		EXPECT_NE(result.lines[0].find("running silent"), std::string::npos);
	}
}

TEST(FrontEndFaults, RecorderWarnsOnceForEachMissingOrShortDataFile)
{
	fuzz::DataFiles files = fuzz::ReadDataFiles(QOLM_DATA_DIR);
	const fs::path folder = test_support::TempPath("data");
	fuzz::WriteDataFiles(files, folder);
	const std::string record = "qolm-record --keys n@0 --until 0.5 --data " + folder.string();
	EXPECT_EQ(RunWith("", record).lines.size(), 0u);

	files[0].reset();        // .001 missing
	files[2]->pop_back();    // the module short by one
	files[3]->resize(20000); // the font short
	files[4]->push_back(0);  // a picture one byte too long is no fault
	fuzz::WriteDataFiles(files, folder);
	const Result result = RunWith("", record);
	EXPECT_EQ(result.code, 0);
	ASSERT_EQ(result.lines.size(), 3u) << Joined(result.lines);
	EXPECT_EQ(result.lines[0], "qolm-record: QOLM\u00A0!.001 is missing from " + folder.string() +
	                               ": the reveal's upper picture shows black");
	EXPECT_NE(
	    result.lines[1].find("QOLM\u00A0!.003 in " + folder.string() + " ends before the data its header promises"),
	    std::string::npos);
	EXPECT_NE(result.lines[2].find("QOLM\u00A0!.004 in " + folder.string() + " has 20000 of its 37050 bytes"),
	          std::string::npos);
}

} // namespace
