// The window as a person uses it, on a virtual X display (Xvfb), with keys
// sent by xdotool: screenshots, pause, full screen with and without a window
// manager, and the last screen kept after the show.

#include "tests/support/temp_path.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool Installed(const std::string& program)
{
	return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

std::string ReadText(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A program started in the background, its output to files; stopped when it
// goes out of scope: SIGTERM, and SIGKILL if it has not ended a few seconds
// later, so a program that hangs fails its test instead of stalling it.
class Process {
public:
	Process(const std::vector<std::string>& args, const fs::path& folder, const fs::path& out)
	{
		pid_ = fork();
		if (pid_ == 0) {
			setpgid(0, 0);
			if (chdir(folder.c_str()) != 0) {
				_exit(127);
			}
			const int file = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			dup2(file, STDOUT_FILENO);
			dup2(file, STDERR_FILENO);
			std::vector<char*> argv;
			for (const std::string& arg : args) {
				argv.push_back(const_cast<char*>(arg.c_str()));
			}
			argv.push_back(nullptr);
			execvp(argv[0], argv.data());
			_exit(127);
		}
	}
	~Process()
	{
		if (pid_ > 0 && Running()) {
			kill(pid_, SIGTERM);
			if (ExitCode(5s) == -1) {
				kill(pid_, SIGKILL);
				waitpid(pid_, nullptr, 0);
			}
		}
	}
	Process(const Process&) = delete;
	Process& operator=(const Process&) = delete;

	void Signal(int signal) const { kill(pid_, signal); }
	pid_t pid() const { return pid_; }
	bool Running()
	{
		if (!exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) {
			exited_ = true;
		}
		return !exited_;
	}
	// The exit code, waiting up to `limit` for it; -1 when it ran on.
	int ExitCode(std::chrono::milliseconds limit)
	{
		for (auto end = std::chrono::steady_clock::now() + limit; Running();) {
			if (std::chrono::steady_clock::now() > end) {
				return -1;
			}
			std::this_thread::sleep_for(20ms);
		}
		return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
	}

private:
	pid_t pid_ = -1;
	int status_ = 0;
	bool exited_ = false;
};

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
	for (auto end = std::chrono::steady_clock::now() + limit; !done();) {
		if (std::chrono::steady_clock::now() > end) {
			return false;
		}
		std::this_thread::sleep_for(50ms);
	}
	return true;
}

// Width and height from a PNG's header, {0, 0} when there is none.
std::pair<int, int> PngSize(const fs::path& path)
{
	const std::string bytes = ReadText(path);
	if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) {
		return {0, 0};
	}
	auto u32 = [&](std::size_t at) {
		int value = 0;
		for (std::size_t i = 0; i < 4; ++i) {
			value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
		}
		return value;
	};
	return {u32(16), u32(20)};
}

// qolm on its own virtual display (1280x1024), in a folder of its own,
// optionally under a window manager.
class WindowRun {
public:
	explicit WindowRun(bool window_manager, const std::string& option = "") : folder_(test_support::TempPath("run"))
	{
		fs::create_directories(folder_);
		// A display number of our own: Xvfb holds it once its lock file
		// names its process. It does not reset when its last client leaves,
		// so the checks below cannot catch it in the middle of a reset.
		for (int number = 100 + getpid() % 400; display_.empty(); ++number) {
			const std::string name = ":" + std::to_string(number);
			xvfb_.emplace(
			    std::vector<std::string>{"Xvfb", name, "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset"},
			    folder_, folder_ / "xvfb.log");
			const fs::path lock = "/tmp/.X" + std::to_string(number) + "-lock";
			WaitFor(
			    [&] {
				    if (!xvfb_->Running()) {
					    return true;
				    }
				    const std::string text = ReadText(lock);
				    if (std::atoi(text.c_str()) == xvfb_->pid() &&
				        fs::exists("/tmp/.X11-unix/X" + std::to_string(number))) {
					    display_ = name;
				    }
				    return !display_.empty();
			    },
			    10s);
		}
		// The socket may come before the server serves it: wait until a client
		// gets an answer (without a reset when that client leaves).
		WaitFor([&] { return !Xdotool("getdisplaygeometry").empty() || !xvfb_->Running(); }, 10s);
		setenv("DISPLAY", display_.c_str(), 1);
		// The window manager must be running before the window opens: qolm
		// asks once, at its start, whether one runs.
		if (window_manager) {
			const fs::path ready = folder_ / "openbox-ready";
			manager_.emplace(std::vector<std::string>{"openbox", "--startup", "touch '" + ready.string() + "'"},
			                 folder_, folder_ / "openbox.log");
			WaitFor([&] { return fs::exists(ready) || !manager_->Running(); }, 10s);
		}
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		std::vector<std::string> command{std::string(QOLM_BIN_DIR) + "/qolm"};
		if (!option.empty()) {
			command.push_back(option);
		}
		qolm_.emplace(command, folder_, folder_ / "out.txt");
		unsetenv("SDL_AUDIODRIVER");
		WaitFor(
		    [this] {
			    window_ = Xdotool("search --name '^qolm$'");
			    return !window_.empty() || !qolm_->Running();
		    },
		    15s);
	}
	~WindowRun() { unsetenv("DISPLAY"); }

	Process& qolm() { return *qolm_; }
	const fs::path& folder() const { return folder_; }
	std::string output() const { return ReadText(folder_ / "out.txt"); }
	bool has_window() const { return !window_.empty(); }
	// What the run said, for a failure's message.
	std::string Report() const
	{
		return "display " + display_ + "\nqolm:\n" + output() + "Xvfb:\n" + ReadText(folder_ / "xvfb.log");
	}

	// xdotool's answer, first line.
	std::string Xdotool(const std::string& command) const
	{
		const fs::path answer = folder_ / "xdotool.txt";
		const std::string line =
		    "DISPLAY=" + display_ + " timeout 10 xdotool " + command + " >'" + answer.string() + "' 2>/dev/null";
		if (std::system(line.c_str()) != 0) {
			return "";
		}
		std::string text = ReadText(answer);
		return text.substr(0, text.find('\n'));
	}
	void Key(const std::string& keys) const { Xdotool("key --window " + window_ + " " + keys); }
	std::string Geometry() const
	{
		const fs::path answer = folder_ / "geometry.txt";
		std::system(
		    ("DISPLAY=" + display_ + " xdotool getwindowgeometry --shell " + window_ + " >'" + answer.string() + "'")
		        .c_str());
		return ReadText(answer);
	}

	// F12, and the screenshot it writes: its name, once complete. Before the
	// window's first picture there is none to save; F12 is pressed again.
	fs::path Screenshot(int number)
	{
		char name[32];
		std::snprintf(name, sizeof name, "qolm-%04d.png", number);
		const std::string said = std::string("qolm: screenshot ") + name + "\n";
		const auto refusals = [this] {
			const std::string text = output();
			std::size_t count = 0;
			for (std::size_t at = text.find("qolm: no screenshot"); at != std::string::npos;
			     at = text.find("qolm: no screenshot", at + 1)) {
				++count;
			}
			return count;
		};
		for (int attempt = 0; attempt < 10; ++attempt) {
			const std::size_t before = refusals();
			Key("F12");
			WaitFor([&] { return output().find(said) != std::string::npos || refusals() > before; }, 5s);
			if (output().find(said) != std::string::npos) {
				break;
			}
			std::this_thread::sleep_for(200ms);
		}
		EXPECT_NE(output().find(said), std::string::npos) << output();
		return folder_ / name;
	}

private:
	fs::path folder_;
	std::string display_;
	std::string window_;
	std::optional<Process> xvfb_;
	std::optional<Process> manager_;
	std::optional<Process> qolm_;
};

class WindowTest : public ::testing::TestWithParam<bool> {};

TEST_P(WindowTest, ScreenshotsPauseAndFullScreen)
{
	if (!Installed("Xvfb") || !Installed("xdotool") || (GetParam() && !Installed("openbox"))) {
		GTEST_SKIP() << "needs Xvfb, xdotool and, for the window manager, openbox";
	}
	WindowRun run(GetParam());
	ASSERT_TRUE(run.has_window()) << run.Report();
	run.Key("y");
	std::this_thread::sleep_for(1500ms);

	// The picture as shown: 4:3 in the 960x720 window, numbered from 1.
	EXPECT_EQ(PngSize(run.Screenshot(1)), std::make_pair(960, 720));

	// Paused, the picture stands still.
	run.Key("Pause");
	std::this_thread::sleep_for(300ms);
	const fs::path before = run.Screenshot(2);
	std::this_thread::sleep_for(1s);
	const fs::path after = run.Screenshot(3);
	EXPECT_TRUE(ReadText(before) == ReadText(after)) << "the picture moved while paused";
	run.Key("Pause");

	// Full screen covers the display, with or without a window manager.
	run.Key("alt+Return");
	EXPECT_TRUE(WaitFor([&] { return run.Geometry().find("WIDTH=1280\nHEIGHT=1024") != std::string::npos; }, 5s))
	    << run.Geometry();
	std::this_thread::sleep_for(300ms);
	EXPECT_EQ(PngSize(run.Screenshot(4)), std::make_pair(1280, 960));
	run.Key("alt+Return");
	EXPECT_TRUE(WaitFor([&] { return run.Geometry().find("WIDTH=960\nHEIGHT=720") != std::string::npos; }, 5s))
	    << run.Geometry();
	std::this_thread::sleep_for(300ms);
	EXPECT_EQ(PngSize(run.Screenshot(5)), std::make_pair(960, 720));

	run.qolm().Signal(SIGINT);
	EXPECT_EQ(run.qolm().ExitCode(5s), 130) << run.output();
}

TEST_P(WindowTest, StartsInFullScreenWhenAsked)
{
	if (!Installed("Xvfb") || !Installed("xdotool") || (GetParam() && !Installed("openbox"))) {
		GTEST_SKIP() << "needs Xvfb, xdotool and, for the window manager, openbox";
	}
	WindowRun run(GetParam(), "--fullscreen");
	ASSERT_TRUE(run.has_window()) << run.Report();
	EXPECT_TRUE(WaitFor([&] { return run.Geometry().find("WIDTH=1280\nHEIGHT=1024") != std::string::npos; }, 5s))
	    << run.Geometry();
	std::this_thread::sleep_for(300ms);
	EXPECT_EQ(PngSize(run.Screenshot(1)), std::make_pair(1280, 960));
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutAWindowManager, WindowTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param_info) {
	                         return param_info.param ? "UnderAWindowManager" : "OnABareXServer";
                         });

// ESC held in the leaflet shortens the show to about a minute; after it the
// goodbye stays on the screen until a key.
TEST(WindowShowEndTest, TheLastScreenStaysUntilAKey)
{
	if (!Installed("Xvfb") || !Installed("xdotool")) {
		GTEST_SKIP() << "needs Xvfb and xdotool";
	}
	WindowRun run(false);
	ASSERT_TRUE(run.has_window()) << run.Report();
	run.Key("n");
	std::this_thread::sleep_for(28s);
	run.Xdotool("keydown --window " + run.Xdotool("search --name '^qolm$'") + " Escape");
	std::this_thread::sleep_for(4s);
	run.Xdotool("keyup --window " + run.Xdotool("search --name '^qolm$'") + " Escape");
	ASSERT_TRUE(WaitFor([&] { return run.output().find("Thank you for watching!") != std::string::npos; }, 90s))
	    << run.output();
	std::this_thread::sleep_for(2s);
	EXPECT_TRUE(run.qolm().Running()) << "the window closed with the show";
	EXPECT_EQ(PngSize(run.Screenshot(1)), std::make_pair(960, 720));
	run.Key("space");
	EXPECT_EQ(run.qolm().ExitCode(5s), 0) << run.output();
}

} // namespace
