// qolm: the show in a window with sound, paced to real time.

#include "driver/show.h"
#include "host/kit/data_folder.h"
#include "host/kit/interrupt_flag.h"
#include "host/kit/real_time_pacer.h"
#include "host/output/display_shape.h"
#include "host/output/sdl_audio.h"
#include "host/output/sharp_scaler.h"
#include "host/output/terminal_copy.h"
#include "host/window/key_codes.h"
#include "platform/pc.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using platform::EmuTime;

// The window: each frame is scaled to the largest 4:3 rectangle that fits,
// letterboxed, with sharp pixels (SharpScaler), into the window's own surface.
// Only the rows that changed since the frame before are scaled and sent, so
// a line of typed text costs a band of the window, a still picture nothing.
class Window : public platform::FrameSink {
public:
	Window()
	{
		window_ = SDL_CreateWindow("qolm", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
		                           SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
		if (!window_) {
			throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
		}
		SDL_SetWindowMinimumSize(window_, 320, 240);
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
		shown_picture_ = frame.picture;
		if (frame.width != width_ || frame.height != height_) {
			width_ = frame.width;
			height_ = frame.height;
			picture_ = frame.rgb;
			Redraw();
			return;
		}
		const std::size_t row_bytes = static_cast<std::size_t>(width_) * 3;
		const auto same = [&](int row) {
			const std::size_t at = static_cast<std::size_t>(row) * row_bytes;
			return std::memcmp(&picture_[at], &frame.rgb[at], row_bytes) == 0;
		};
		int first = 0;
		while (first < height_ && same(first)) {
			++first;
		}
		int last = height_;
		while (last > first && same(last - 1)) {
			--last;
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
		rect_ = platform::FourByThreeRect(surface_->w, surface_->h);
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

	void ToggleFullScreen()
	{
		const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
		SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
		Redraw();
	}

private:
	void Draw(int first, int last)
	{
		if (!scaled_) {
			return;
		}
		const platform::SharpScaler::Rows rows = scaler_.Scale(picture_.data(), first, last);
		SDL_Rect band{0, rows.first, rect_.width, rows.last - rows.first};
		SDL_Rect target{rect_.x, rect_.y + rows.first, band.w, band.h};
		SDL_BlitSurface(scaled_, &band, surface_, &target);
		SDL_UpdateWindowSurfaceRects(window_, &target, 1);
	}

	SDL_Window* window_ = nullptr;
	SDL_Surface* surface_ = nullptr; // the window's, owned by SDL
	SDL_Surface* scaled_ = nullptr;  // over the scaler's target
	platform::PictureRect rect_;
	platform::SharpScaler scaler_;
	std::vector<std::uint8_t> picture_;
	std::uint64_t shown_picture_ = 0;
	int width_ = 0;
	int height_ = 0;
};

// Why the machine was stopped from outside.
enum class StopReason { None, Closed, Interrupted };

// The window's events at every pacing step: keys to the emulated keyboard,
// Alt+Enter for full screen, and closing the window or Ctrl+C to stop.
class WindowInput {
public:
	WindowInput(Window& window, platform::Keyboard& keyboard) : window_(window), keyboard_(keyboard) {}

	StopReason stop_reason() const { return stop_; }

	void Step()
	{
		TakeEvents();
		if (frontends::Interrupted()) {
			stop_ = StopReason::Interrupted;
		}
		if (stop_ != StopReason::None) {
			throw platform::MachineStop("the window was closed");
		}
	}

private:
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
		const bool enter = key.keysym.scancode == SDL_SCANCODE_RETURN;
		if (enter && down && (key.keysym.mod & KMOD_ALT)) {
			if (!key.repeat) {
				window_.ToggleFullScreen();
			}
			swallowed_enter_ = true;
			return;
		}
		if (enter && !down && swallowed_enter_) {
			swallowed_enter_ = false;
			return;
		}
		const std::optional<frontends::Set1Code> code = frontends::Set1CodeForScancode(key.keysym.scancode);
		if (!code) {
			return;
		}
		if (code->extended) {
			keyboard_.SendCode(platform::scan::ExtendedPrefix);
		}
		keyboard_.SendCode(down ? code->code : static_cast<std::uint8_t>(code->code | platform::scan::BreakBit));
	}

	Window& window_;
	platform::Keyboard& keyboard_;
	StopReason stop_ = StopReason::None;
	bool swallowed_enter_ = false;
};

int RunShow()
{
	platform::PcConfig config;
	config.current_directory = frontends::DefaultDataFolder();
	for (const std::string& warning : frontends::DataFileWarnings(config.current_directory)) {
		std::fprintf(stderr, "qolm: %s\n", warning.c_str());
	}
	platform::Pc pc(config);
	platform::TerminalCopy terminal(pc);

	Window window;
	platform::SdlAudioOut audio("qolm");
	WindowInput input(window, pc.keyboard());
	frontends::RealTimePacer pacer([&input](EmuTime) { input.Step(); });
	pc.vga().SetFrameSink(&window);
	pc.gf1().SetAudioSink(&audio);
	pc.keyboard().SetLive(true);
	pc.clock().Attach(&pacer);

	try {
		auto show = std::make_unique<driver::Show>(pc);
		show->Run();
	} catch (const platform::ProgramExit& exit) {
		return exit.code;
	} catch (const platform::MachineStop&) {
		return input.stop_reason() == StopReason::Interrupted ? frontends::ExitInterrupted : 0;
	}
	return 0;
}

} // namespace

int main(int, char**)
{
	// Ctrl+C ends the program at the next pacing step (a few milliseconds).
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	frontends::CatchInterrupts();

	if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
		std::fprintf(stderr, "qolm: cannot start the display: %s\n", SDL_GetError());
		return 1;
	}
	// The picture is scaled here already: under X the shared-memory image is
	// the cheapest way to the screen (a texture would go through OpenGL, a
	// software one where there is no graphics driver).
	if (std::string_view(SDL_GetCurrentVideoDriver()) == "x11") {
		SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	}
	int code = 1;
	try {
		code = RunShow();
	} catch (const std::exception& error) {
		std::fprintf(stderr, "qolm: %s\n", error.what());
	}
	SDL_Quit();
	return code;
}
