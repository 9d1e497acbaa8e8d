// Every program as a user meets it: --help and --version, one line and the
// shared exit codes for each error, and the closing line of a recording.

#include "tests/support/temp_path.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
	int code = -1;
	std::string out;
	std::string err;
};

std::string ReadText(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// `command` is a program of the build and its arguments, after `environment`
// (variables to set, or "-u NAME" to unset); no display unless it is given.
Outcome RunCommand(const std::string& environment, const std::string& command)
{
	const fs::path out = test_support::TempPath("stdout.txt");
	const fs::path err = test_support::TempPath("stderr.txt");
	const std::string line = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER " + environment + " " +
	                         QOLM_BIN_DIR + "/" + command + " </dev/null >'" + out.string() + "' 2>'" + err.string() +
	                         "'";
	const int status = std::system(line.c_str());
	return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(out), ReadText(err)};
}

const char* const Programs[] = {"qolm", "qolm-record", "qolm-replay", "qolm-modplay"};

TEST(ProgramsTest, EachHasHelpWithItsExitCodesAndAVersion)
{
	for (const std::string program : Programs) {
		SCOPED_TRACE(program);
		const Outcome help = RunCommand("", program + " --help");
		EXPECT_EQ(help.code, 0);
		EXPECT_EQ(help.err, "");
		EXPECT_EQ(help.out.rfind("usage: " + program + " ", 0), 0u) << help.out;
		for (const char* part : {"\n  --help ", "\n  --version ", "\nExit codes:\n  0 ", "\n  1 ", "\n  2 "}) {
			EXPECT_NE(help.out.find(part), std::string::npos) << part << " in\n" << help.out;
		}
		const Outcome version = RunCommand("", program + " --version");
		EXPECT_EQ(version.code, 0);
		EXPECT_TRUE(std::regex_match(
		    version.out, std::regex(program + " " + QOLM_VERSION + "( \\(commit [0-9a-f]+(-modified)?\\))?\n")))
		    << version.out;
	}
	// The window's help tells its keys and how long the show lasts.
	const std::string window = RunCommand("", "qolm --help").out;
	for (const char* part : {"Alt+Enter", "F12", "Pause", "ESC", "12 minutes", "--fullscreen"}) {
		EXPECT_NE(window.find(part), std::string::npos) << part;
	}
}

TEST(ProgramsTest, EachErrorIsOneLineWithItsExitCode)
{
	const std::string trace = test_support::TempPath("missing.trace").string();
	const std::string data = std::string(" --data ") + QOLM_DATA_DIR;
	struct Case {
		std::string environment;
		std::string command;
		int code;
		std::string line; // the whole of standard error, or its start when it ends in "..."
	};
	const Case cases[] = {
	    // Usage errors: what is wrong, and where to look.
	    {"", "qolm --bogus", 2, "qolm: unknown option --bogus (try qolm --help)"},
	    {"", "qolm --fullscreen=yes", 2, "qolm: --fullscreen takes no value (try qolm --help)"},
	    {"", "qolm extra", 2, "qolm: unexpected argument \"extra\" (try qolm --help)"},
	    {"", "qolm-record --until", 2, "qolm-record: --until needs a value (SECONDS) (try qolm-record --help)"},
	    {"", "qolm-record --until=soon", 2,
	     "qolm-record: --until \"soon\" is not a number of seconds (such as 2.5) (try qolm-record --help)"},
	    {"", "qolm-record --crf 20", 2,
	     "qolm-record: --size and --crf go with --video FILE.mp4 (try qolm-record --help)"},
	    {"", "qolm-replay", 2, "qolm-replay: no trace file given (try qolm-replay --help)"},
	    {"", "qolm-replay a b", 2, "qolm-replay: only one trace file, not also \"b\" (try qolm-replay --help)"},
	    {"", "qolm-modplay", 2, "qolm-modplay: no module file given (try qolm-modplay --help)"},
	    {"", "qolm-modplay --stems= x.mod", 2, "qolm-modplay: --stems needs a folder name (try qolm-modplay --help)"},
	    // Failures: what, and the system's reason.
	    {"", "qolm-replay " + trace, 1, "qolm-replay: cannot read " + trace + ": No such file or directory"},
	    {"", "qolm-record --until 0.1 --event-log /nonexistent/events" + data, 1,
	     "qolm-record: cannot write /nonexistent/events: no folder /nonexistent (No such file or directory)"},
	    {"", "qolm-record --until 0.1 --frame-log /dev/full" + data, 1,
	     "qolm-record: cannot write /dev/full: No space left on device"},
	    // The window without a display, and without a way to one: not shown to
	    // nobody, and none of the display libraries' own messages.
	    {"", "qolm", 1, "qolm: no display to show the window on ..."},
	    {"DISPLAY=:9999", "qolm", 1, "qolm: no display to show the window on ..."},
	    {"SDL_VIDEODRIVER=x11", "qolm", 1, "qolm: cannot open a window: ..."},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.environment + " " + c.command);
		const Outcome run = RunCommand(c.environment, c.command);
		EXPECT_EQ(run.code, c.code);
		EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
		if (c.line.ends_with("...")) {
			EXPECT_EQ(run.err.rfind(c.line.substr(0, c.line.size() - 3), 0), 0u) << run.err;
		} else {
			EXPECT_EQ(run.err, c.line + "\n");
		}
	}
}

TEST(ProgramsTest, TheSoundLibrarysOwnMessagesStayOffTheTerminal)
{
	// ALSA without a card prints a page of its own; a machine with one plays.
	const std::string module = std::string("'") + QOLM_DATA_DIR + "/QOLM\u00A0!.003'";
	const Outcome run = RunCommand("SDL_AUDIODRIVER=alsa", "qolm-modplay --seconds 0.2 " + module);
	EXPECT_EQ(run.code, 0);
	EXPECT_EQ(run.err.find("ALSA lib"), std::string::npos) << run.err;
	EXPECT_LE(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
	if (!run.err.empty()) {
		EXPECT_EQ(run.err.rfind("qolm-modplay: no audio", 0), 0u) << run.err;
	}
}

TEST(ProgramsTest, RecordingEndsWithALineOfWhatItWroteAndHowFast)
{
	const fs::path wav = test_support::TempPath("a.wav");
	const fs::path png = test_support::TempPath("png");
	const Outcome run = RunCommand("", "qolm-record --keys n@0 --until 0.5 --data " + std::string(QOLM_DATA_DIR) +
	                                       " --audio " + wav.string() + " --png " + png.string() + " --png-at 0.2,0.4");
	EXPECT_EQ(run.code, 0) << run.err;
	EXPECT_EQ(run.err, "");
	EXPECT_TRUE(std::regex_match(run.out,
	                             std::regex("qolm-record: wrote " + wav.string() + ", 2 PNG frames in " + png.string() +
	                                        ": 0\\.5 s of the show in [0-9.]+ s \\([0-9.]+x real time\\)\n")))
	    << run.out;
}

// Every script answers --help with its opening comment, and does nothing else.
TEST(ProgramsTest, EachScriptHasHelp)
{
	for (const char* script : {"scripts/run", "scripts/test", "scripts/web", "scripts/fuzz", "scripts/soak",
	                           "scripts/strip", "scripts/check-format", "scripts/check-includes", "scripts/check-names",
	                           "scripts/rewrite-golden-frames", "bench/compare", "tests/fuzz/make-seeds"}) {
		SCOPED_TRACE(script);
		const fs::path path = fs::path(QOLM_SOURCE_DIR) / script;
		if (!fs::exists(path)) {
			ADD_FAILURE() << "no " << path;
			continue;
		}
		std::ifstream in(path);
		std::string line;
		std::getline(in, line);
		std::getline(in, line);
		const fs::path out = test_support::TempPath("help.txt");
		const int status = std::system(("bash '" + path.string() + "' --help >'" + out.string() + "' 2>&1").c_str());
		EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
		const std::string help = ReadText(out);
		EXPECT_EQ(help.substr(0, help.find('\n')), line.substr(2)) << help;
	}
}

// cmake --install puts the programs under PREFIX/bin and the data under
// PREFIX/share/qolm/data, where they find it from any folder.
TEST(ProgramsTest, InstalledProgramsFindTheirData)
{
	const fs::path prefix = test_support::TempPath("prefix");
	const std::string install =
	    std::string(QOLM_CMAKE) + " --install " + QOLM_BUILD_DIR + " --prefix '" + prefix.string() + "' >/dev/null";
	ASSERT_EQ(std::system(install.c_str()), 0);
	EXPECT_TRUE(fs::exists(prefix / "share/qolm/data/QOLM\u00A0!.003"));
	const fs::path events = test_support::TempPath("events.jsonl");
	const std::string record = "cd / && '" + (prefix / "bin/qolm-record").string() +
	                           "' --keys n@0 --until 1 --event-log '" + events.string() + "' 2>&1";
	FILE* pipe = popen(record.c_str(), "r");
	ASSERT_NE(pipe, nullptr);
	std::string said;
	for (char buffer[256]; std::fgets(buffer, sizeof buffer, pipe);) {
		said += buffer;
	}
	EXPECT_EQ(pclose(pipe), 0) << said;
	// No data file is missing: the only line is the closing one.
	EXPECT_EQ(said.rfind("qolm-record: wrote " + events.string() + ":", 0), 0u) << said;
	EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

} // namespace
