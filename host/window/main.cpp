// qolm: the show in a window with sound, paced to real time.

#include "driver/show.h"
#include "host/kit/command_line.h"
#include "host/kit/data_folder.h"
#include "host/kit/interrupt_flag.h"
#include "host/kit/key_press.h"
#include "host/kit/real_time_pacer.h"
#include "host/output/display_shape.h"
#include "host/output/png_writer.h"
#include "host/output/quiet_stderr.h"
#include "host/output/sdl_audio.h"
#include "host/output/sharp_scaler.h"
#include "host/output/terminal_copy.h"
#include "host/window/key_codes.h"
#include "host/window/window_manager.h"
#include "platform/pc.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::EmuTime;

constexpr const char* Program = "qolm";
// Sound left in the queue when the machine next runs: a stretch's sound
// comes when the stretch is due.
constexpr double AudioMarginSeconds = 0.010;

// The window: each frame is scaled to the largest 4:3 rectangle that fits,
// letterboxed, with sharp pixels (SharpScaler), into the window's own surface.
// Only the rows that changed since the frame before are scaled and sent, so
// a line of typed text costs a band of the window, a still picture nothing.
class Window : public platform::FrameSink {
public:
	explicit Window(bool full_screen)
	{
		window_ = SDL_CreateWindow(Title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
		                           SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
		if (!window_) {
			throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
		}
		SDL_SetWindowMinimumSize(window_, 320, 240);
		managed_ = frontends::HasWindowManager(window_);
		if (full_screen) {
			ToggleFullScreen();
		}
		Redraw();
	}

	~Window() override
	{
		SDL_FreeSurface(scaled_);
		SDL_DestroyWindow(window_);
	}

	void OnFrame(const platform::Frame& frame) override
	{
		if (frame.width <= 0 || frame.height <= 0) {
			return;
		}
		// A still picture costs nothing to show again.
		if (frame.picture != 0 && frame.picture == shown_picture_) {
			return;
		}
		const std::uint64_t before = shown_picture_;
		shown_picture_ = frame.picture;
		if (frame.width != width_ || frame.height != height_) {
			width_ = frame.width;
			height_ = frame.height;
			picture_ = frame.rgb;
			band_ = {};
			Redraw();
			return;
		}
		const std::size_t row_bytes = static_cast<std::size_t>(width_) * 3;
		int first = 0;
		int last = height_;
		if (band_.Between(before, frame.picture)) {
			// Back to the picture before the last change (a cursor blinking
			// over a still screen): the rows that differ are known.
			first = band_.first;
			last = band_.last;
		} else {
			const auto same = [&](int row) {
				const std::size_t at = static_cast<std::size_t>(row) * row_bytes;
				return std::memcmp(&picture_[at], &frame.rgb[at], row_bytes) == 0;
			};
			while (first < height_ && same(first)) {
				++first;
			}
			while (last > first && same(last - 1)) {
				--last;
			}
			band_ = before != 0 && frame.picture != 0 ? Band{before, frame.picture, first, last} : Band{};
		}
		if (first == last) {
			return;
		}
		std::memcpy(&picture_[first * row_bytes], &frame.rgb[first * row_bytes], (last - first) * row_bytes);
		Draw(first, last);
	}

	// The whole window again: after it changed size, or first.
	void Redraw()
	{
		surface_ = SDL_GetWindowSurface(window_);
		if (!surface_) {
			throw std::runtime_error(std::string("cannot draw in the window: ") + SDL_GetError());
		}
		SDL_FillRect(surface_, nullptr, SDL_MapRGB(surface_->format, 0, 0, 0));
		rect_ = host::FourByThreeRect(surface_->w, surface_->h);
		SDL_FreeSurface(scaled_);
		scaled_ = nullptr;
		if (width_ > 0 && rect_.width > 0 && rect_.height > 0) {
			scaler_.SetSizes(width_, height_, rect_.width, rect_.height);
			// SDL only reads a blit's source.
			scaled_ = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint32_t*>(scaler_.pixels()), rect_.width,
			                                             rect_.height, 32, rect_.width * 4, SDL_PIXELFORMAT_RGB888);
			if (scaled_) {
				scaler_.Scale(picture_.data(), 0, height_);
				SDL_Rect whole{0, 0, rect_.width, rect_.height};
				SDL_Rect target{rect_.x, rect_.y, rect_.width, rect_.height};
				SDL_BlitSurface(scaled_, &whole, surface_, &target);
			}
		}
		SDL_UpdateWindowSurface(window_);
	}

	// The window's picture again as it stands, after it was covered.
	void Show() { SDL_UpdateWindowSurface(window_); }

	// Full screen through the window manager; without one (a bare X
	// server, a kiosk) the window itself covers its display, borderless.
	void ToggleFullScreen()
	{
		if (managed_) {
			const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
			SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
		} else if (!covering_) {
			SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
			SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
			SDL_Rect display{};
			SDL_GetDisplayBounds(std::max(SDL_GetWindowDisplayIndex(window_), 0), &display);
			SDL_SetWindowBordered(window_, SDL_FALSE);
			SDL_SetWindowPosition(window_, display.x, display.y);
			SDL_SetWindowSize(window_, display.w, display.h);
			SDL_RaiseWindow(window_);
			covering_ = true;
		} else {
			SDL_SetWindowBordered(window_, SDL_TRUE);
			SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
			SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
			covering_ = false;
		}
		Redraw();
	}

	void SetPaused(bool paused) { SDL_SetWindowTitle(window_, paused ? PausedTitle : Title); }

	// The picture as the window shows it (4:3, sharp pixels) as the first
	// free qolm-NNNN.png in the current folder; returns its name.
	std::string Screenshot() const
	{
		if (!scaled_) {
			throw std::runtime_error("no picture to save yet");
		}
		platform::Frame shot;
		shot.width = rect_.width;
		shot.height = rect_.height;
		shot.rgb.resize(static_cast<std::size_t>(shot.width) * shot.height * 3);
		const std::uint32_t* pixels = scaler_.pixels();
		for (std::size_t i = 0; i < static_cast<std::size_t>(shot.width) * shot.height; ++i) {
			shot.rgb[3 * i] = static_cast<std::uint8_t>(pixels[i] >> 16);
			shot.rgb[3 * i + 1] = static_cast<std::uint8_t>(pixels[i] >> 8);
			shot.rgb[3 * i + 2] = static_cast<std::uint8_t>(pixels[i]);
		}
		for (int number = 1; number <= 9999; ++number) {
			char name[32];
			std::snprintf(name, sizeof name, "qolm-%04d.png", number);
			std::error_code error;
			if (!std::filesystem::exists(std::filesystem::symlink_status(name, error))) {
				host::WritePng(name, shot);
				return name;
			}
		}
		throw std::runtime_error("no free screenshot name: qolm-0001.png to qolm-9999.png all exist");
	}

private:
	void Draw(int first, int last)
	{
		if (!scaled_) {
			return;
		}
		const host::SharpScaler::Rows rows = scaler_.Scale(picture_.data(), first, last);
		SDL_Rect band{0, rows.first, rect_.width, rows.last - rows.first};
		SDL_Rect target{rect_.x, rect_.y + rows.first, band.w, band.h};
		SDL_BlitSurface(scaled_, &band, surface_, &target);
		SDL_UpdateWindowSurfaceRects(window_, &target, 1);
	}

	static constexpr const char* Title = "qolm";
	static constexpr const char* PausedTitle = "qolm (paused: press Pause)";

	SDL_Window* window_ = nullptr;
	bool managed_ = true;            // a window manager runs
	bool covering_ = false;          // full screen by hand, without one
	SDL_Rect windowed_{};            // where the window was before
	SDL_Surface* surface_ = nullptr; // the window's, owned by SDL
	SDL_Surface* scaled_ = nullptr;  // over the scaler's target
	host::PictureRect rect_;
	host::SharpScaler scaler_;
	// The rows [first, last) in which two numbered pictures differ.
	struct Band {
		std::uint64_t one = 0;
		std::uint64_t other = 0;
		int first = 0;
		int last = 0;

		bool Between(std::uint64_t a, std::uint64_t b) const
		{
			return one != 0 && ((a == one && b == other) || (a == other && b == one));
		}
	};

	std::vector<std::uint8_t> picture_;
	std::uint64_t shown_picture_ = 0;
	Band band_; // of the last change
	int width_ = 0;
	int height_ = 0;
};

// Why the window's run ended.
enum class StopReason { None, Closed, Interrupted, KeyAfterShow };

// The window's events at every pacing step: keys to the emulated keyboard,
// Alt+Enter for full screen, F12 for a screenshot, Pause to freeze the show,
// and closing the window or Ctrl+C to stop. After the show has ended, any
// key ends the program too.
class WindowInput {
public:
	WindowInput(Window& window, platform::Keyboard& keyboard, host::SdlAudioOut& audio, frontends::RealTimePacer& pacer)
	    : window_(window), keyboard_(keyboard), audio_(audio), pacer_(pacer)
	{
	}

	StopReason stop_reason() const { return stop_; }
	void ShowEnded() { show_ended_ = true; }
	bool show_ended() const { return show_ended_; }

	void Step()
	{
		TakeEvents();
		while (paused_ && stop_ == StopReason::None && !frontends::Interrupted()) {
			SDL_WaitEventTimeout(nullptr, PausePollMs);
			TakeEvents();
		}
		if (frontends::Interrupted()) {
			stop_ = StopReason::Interrupted;
		}
		if (stop_ != StopReason::None) {
			throw platform::MachineStop("the window's run ended");
		}
	}

private:
	static constexpr int PausePollMs = 50;

	void TakeEvents()
	{
		SDL_Event event;
		while (SDL_PollEvent(&event)) {
			switch (event.type) {
			case SDL_QUIT:
				stop_ = StopReason::Closed;
				break;
			case SDL_WINDOWEVENT:
				if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
					stop_ = StopReason::Closed;
				} else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
					window_.Redraw();
				} else if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
					window_.Show();
				}
				break;
			case SDL_KEYDOWN:
			case SDL_KEYUP:
				TakeKey(event.key);
				break;
			default:
				break;
			}
		}
	}

	void TakeKey(const SDL_KeyboardEvent& key)
	{
		const bool down = key.type == SDL_KEYDOWN;
		const SDL_Scancode scancode = key.keysym.scancode;
		if (scancode == SDL_SCANCODE_RETURN && (down ? (key.keysym.mod & KMOD_ALT) != 0 : swallowed_enter_)) {
			if (down && !key.repeat) {
				window_.ToggleFullScreen();
			}
			swallowed_enter_ = down;
			return;
		}
		if (scancode == SDL_SCANCODE_F12 || scancode == SDL_SCANCODE_PAUSE) {
			if (down && !key.repeat) {
				scancode == SDL_SCANCODE_F12 ? TakeScreenshot() : TogglePause();
			}
			return;
		}
		if (paused_) {
			return;
		}
		if (show_ended_ && down && !key.repeat) {
			stop_ = StopReason::KeyAfterShow;
			return;
		}
		if (const std::optional<frontends::Set1Code> code = frontends::Set1CodeForScancode(scancode)) {
			frontends::SendKey(keyboard_, *code, down);
		}
	}

	void TakeScreenshot()
	{
		try {
			std::printf("qolm: screenshot %s\n", window_.Screenshot().c_str());
			std::fflush(stdout);
		} catch (const std::exception& error) {
			std::fprintf(stderr, "qolm: no screenshot: %s\n", error.what());
		}
	}

	void TogglePause()
	{
		paused_ = !paused_;
		window_.SetPaused(paused_);
		audio_.SetPaused(paused_);
		if (!paused_) {
			pacer_.Restart();
		}
	}

	Window& window_;
	platform::Keyboard& keyboard_;
	host::SdlAudioOut& audio_;
	frontends::RealTimePacer& pacer_;
	StopReason stop_ = StopReason::None;
	bool swallowed_enter_ = false;
	bool paused_ = false;
	bool show_ended_ = false;
};

// When the pacer's next step is needed after `at`: at the next frame while
// the program runs (any frame may show something new); once it has ended only
// the devices run, and the picture changes next at the blink phase the VGA
// names. Sooner when the sound queued runs low, but never sooner than a
// Period: a stretch must be long enough to bring sound, or a queue run dry
// would keep the machine stepping in place.
EmuTime NextStep(platform::Pc& pc, const host::SdlAudioOut& audio, bool program_ended, EmuTime at)
{
	EmuTime next = program_ended ? pc.vga().NextPictureChange() : pc.vga().NextEventTime();
	if (const double left = audio.SecondsLeftToPlay(); std::isfinite(left)) {
		const EmuTime refill = platform::FromSeconds(std::max(0.0, left - AudioMarginSeconds));
		next = std::min(next, at + std::max(frontends::RealTimePacer::Period, refill));
	}
	return next;
}

// Waits on the window's events for up to `seconds`; true when one came.
bool WaitForEvent(double seconds)
{
	const long ms = std::lround(seconds * 1000.0);
	return ms > 0 && SDL_WaitEventTimeout(nullptr, static_cast<int>(ms)) == 1;
}

int RunShow(bool full_screen)
{
	platform::PcConfig config;
	config.current_directory = frontends::DefaultDataFolder();
	for (const std::string& warning : frontends::DataFileWarnings(config.current_directory)) {
		std::fprintf(stderr, "%s: %s\n", Program, warning.c_str());
	}
	platform::Pc pc(config);
	host::TerminalCopy terminal(pc);

	Window window(full_screen);
	host::SdlAudioOut audio(Program);
	std::optional<WindowInput> input;
	frontends::RealTimePacer pacer({[&input](EmuTime) { input->Step(); },
	                                [&](EmuTime at) { return NextStep(pc, audio, input->show_ended(), at); },
	                                WaitForEvent});
	input.emplace(window, pc.keyboard(), audio, pacer);
	pc.vga().SetFrameSink(&window);
	pc.gf1().SetAudioSink(&audio);
	pc.keyboard().SetLive(true);
	pc.clock().Attach(&pacer);

	int code = frontends::ExitSuccess;
	try {
		try {
			auto show = std::make_unique<driver::Show>(pc);
			show->Run();
		} catch (const platform::ProgramExit& exit) {
			// As at the DOS prompt, the screen keeps what the program left
			// on it, the goodbye under a blinking cursor, until a key.
			code = exit.code;
			input->ShowEnded();
			for (;;) {
				pc.AdvanceBy(platform::PicosPerSecond);
			}
		}
	} catch (const platform::MachineStop&) {
		if (input->stop_reason() == StopReason::Interrupted) {
			return frontends::InterruptedExitCode();
		}
	}
	return code;
}

// Whether the video driver is one that shows nothing (SDL falls back to
// them when no display answers) and the user did not ask for it by name.
bool InvisibleDriverNotAskedFor()
{
	const std::string_view driver = SDL_GetCurrentVideoDriver();
	const char* asked = std::getenv("SDL_VIDEODRIVER");
	return (driver == "offscreen" || driver == "dummy") && (asked == nullptr || driver != asked);
}

} // namespace

int main(int argc, char** argv)
{
	return frontends::RunProgram(Program, [&] {
		bool full_screen = false;
		frontends::CommandLine line(Program, "[options]",
		                            "Runs the show in a window with sound, in real time. It runs from the current "
		                            "directory when that holds the data files, else from the data folder installed "
		                            "with this program.");
		line.Flag("--fullscreen", "start in full screen", [&] { full_screen = true; });
		line.Note("Keys of the show: at its question, N for no sound and any other key for sound; in the leaflet any "
		          "key turns the page and ESC held leaves it. The show lasts about 12 minutes untouched; afterwards "
		          "the window keeps its last screen until a key is pressed or the window closed.");
		line.Note("Keys of the window: Alt+Enter toggles full screen, F12 saves the picture as shown as "
		          "qolm-NNNN.png in the current folder (and prints its name), Pause freezes the show, picture and "
		          "sound, until pressed again; closing the window or Ctrl+C ends the program.");
		line.Note("It needs a display (X11 or Wayland); without one it says so and ends: qolm-record makes the show "
		          "into a video instead.");
		line.ExitCode(130, "interrupted by Ctrl+C (SIGINT); 143 for SIGTERM, 129 for SIGHUP");
		if (const std::optional<int> done = line.Parse(argc, argv)) {
			return *done;
		}

		// Ctrl+C ends the program at the next pacing step (within a quarter
		// of a second).
		SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
		frontends::CatchInterrupts();
		SDL_LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
		int started = 0;
		{
			// The display libraries' own complaints stay off the terminal.
			host::QuietStderr quiet;
			started = SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
		}
		if (started != 0) {
			throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
		}
		if (InvisibleDriverNotAskedFor()) {
			SDL_Quit();
			throw std::runtime_error("no display to show the window on (DISPLAY and WAYLAND_DISPLAY name none that "
			                         "answers); qolm-record makes the show into a video without one");
		}
		// The picture is scaled here already: under X the shared-memory image is
		// the cheapest way to the screen (a texture would go through OpenGL, a
		// software one where there is no graphics driver).
		if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
			SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
		}
		struct SdlQuit {
			~SdlQuit() { SDL_Quit(); }
		} quit;
		return RunShow(full_screen);
	});
}
