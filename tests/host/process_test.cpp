// The programs as a user runs them: exit codes and messages.

#include "tests/support/temp_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

// `code` is -1 when the shell did not exit normally, and `err` holds all of standard error.
struct Result {
	int code;
	std::string err;
};

// `arguments` starts with the program's name and goes into the shell line as it stands, so the
// caller does any quoting. The messages are read back only after std::system returns, when the
// program has finished writing them.
Result RunProgram(const std::string& arguments)
{
	const fs::path err = test_support::TempPath("stderr.txt");
	const std::string command = std::string(QOLM_BIN_DIR) + "/" + arguments + " >/dev/null 2>" + err.string();
	const int status = std::system(command.c_str());
	std::ifstream in(err);
	// WEXITSTATUS has a meaning only after a normal exit; -1 equals none of the codes the tests
	// expect.
	return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
	        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

std::string ReadText(const fs::path& path)
{
	std::ifstream in(path);
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The leading space lets a test append this straight after another argument.
const std::string Data = std::string(" --data ") + QOLM_DATA_DIR;

TEST(RecordProcessTest, UsageErrorsExitWith2AndSayWhat)
{
	struct Case {
		std::string arguments;
		std::string says;
	};
	for (const Case& c :
	     {Case{"--keys y@", "--keys"}, Case{"--bogus", "unknown option --bogus"},
	      Case{"--until", "--until needs a value"}, Case{"--until soon", "--until"}, Case{"--png out", "go together"},
	      Case{"--data /nonexistent/folder", "no folder"}, Case{"stray", "unexpected argument"},
	      Case{"--video v.mp4 --size 1441x1080", "must be even"}, Case{"--video v.mp4 --size 1440", "WIDTHxHEIGHT"},
	      Case{"--video v.mp4 --size 8x8", "from 16 to 8192"}, Case{"--video v.mp4 --crf 52", "--crf"},
	      Case{"--crf 20", "go with --video"}}) {
		SCOPED_TRACE(c.arguments);
		const Result result = RunProgram("qolm-record " + c.arguments);
		EXPECT_EQ(result.code, 2);
		EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
		// One newline in all, and the hint below includes it, so the hint must close the only
		// line.
		EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
		EXPECT_NE(result.err.find("(try qolm-record --help)\n"), std::string::npos) << result.err;
	}
}

TEST(RecordProcessTest, AKeyThatNeverComesStopsWithCode3)
{
	// The quotes pass an empty key list; without them the shell would leave --data as the word
	// after --keys.
	const Result result = RunProgram("qolm-record --keys ''" + Data);
	EXPECT_EQ(result.code, 3);
	EXPECT_NE(result.err.find("waits for a key"), std::string::npos) << result.err;
}

TEST(RecordProcessTest, StopsAtUntilWithCode0AndCompleteLogs)
{
	const fs::path dir = test_support::TempPath("record");
	// Files left from an earlier run could otherwise satisfy the checks below.
	fs::remove_all(dir);
	fs::create_directories(dir);
	// Waiting at the question until the limit: the text screen's frames.
	const Result result =
	    RunProgram("qolm-record --keys n@5 --until 0.5" + Data + " --frame-log " + (dir / "f").string() +
	               " --event-log " + (dir / "e").string() + " --port-log " + (dir / "p").string() + " --png " +
	               (dir / "png").string() + " --png-at 0.25 --audio " + (dir / "a.wav").string());
	EXPECT_EQ(result.code, 0) << result.err;
	const std::string events = ReadText(dir / "e");
	// rfind from position 0 can match only at the start, so this asks how the log begins.
	EXPECT_EQ(events.rfind("{\"t\":", 0), 0u) << events;
	EXPECT_NE(events.find("\"event\":\"mode\",\"mode\":3"), std::string::npos);
	// The key is set for 5, past the stop at 0.5, so its event must not appear.
	EXPECT_EQ(events.find("\"event\":\"key\""), std::string::npos);
	EXPECT_TRUE(fs::exists(dir / "a.wav"));
	// The question's mode set programs the CRTC through its index port.
	const std::string ports = ReadText(dir / "p");
	EXPECT_EQ(ports.rfind("{\"t\":", 0), 0u) << ports.substr(0, 200);
	// Port 980 is 3D4 in hexadecimal, the CRTC index port of the colour modes.
	EXPECT_NE(ports.find("\"op\":\"out\",\"width\":8,\"port\":980,"), std::string::npos);
	const std::string frames = ReadText(dir / "f");
	if (frames.empty()) {
		GTEST_SKIP() << "the VGA forms no frames yet";
	}
	EXPECT_TRUE(fs::exists(dir / "png" / "frame-0.25.png"));
	EXPECT_EQ(frames.rfind("{\"frame\": 0, ", 0), 0u) << frames.substr(0, 200);
}

TEST(ReplayProcessTest, PortLogHoldsTheTracesAccesses)
{
	const fs::path trace = test_support::TempPath("ports.trace");
	const fs::path log = test_support::TempPath("ports.jsonl");
	// The temporary stream closes at the end of this statement, so the trace is complete on disk
	// before the program opens it.
	std::ofstream(trace) << "out8 3c8 1\nout16 3c4 0f02\nin8 60\n";
	ASSERT_EQ(RunProgram("qolm-replay " + trace.string() + " --port-log " + log.string()).code, 0);
	const std::string lines = ReadText(log);
	// The trace is in hexadecimal and the log in decimal: 3c8 is 968, 3c4 is 964, 0f02 is 3842 and
	// 60 is 96.
	const std::string expected[] = {
	    R"("op":"out","width":8,"port":968,"value":1})",
	    R"("op":"out","width":16,"port":964,"value":3842})",
	    R"("op":"in","width":8,"port":96,"value":0})",
	};
	// Each search starts where the last match began, so the accesses must come in the trace's
	// order, though other lines may stand between them.
	std::size_t at = 0;
	for (const std::string& line : expected) {
		at = lines.find(line, at);
		ASSERT_NE(at, std::string::npos) << line << " in\n" << lines;
	}
}

TEST(ReplayProcessTest, MalformedTraceExitsWith1NamingTheLine)
{
	const fs::path trace = test_support::TempPath("bad.trace");
	std::ofstream(trace) << "mode 13\n# fine so far\nout8 3c8 1ff\n";
	const Result bad = RunProgram("qolm-replay " + trace.string());
	EXPECT_EQ(bad.code, 1);
	EXPECT_EQ(bad.err, "qolm-replay: " + trace.string() + ":3: value 1ff is out of range (at most FF)\n");
}

} // namespace
