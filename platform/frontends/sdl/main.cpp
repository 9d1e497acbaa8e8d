// qolm: the show in a window with sound, paced to real time.

#include "driver/show.h"
#include "platform/frontends/common/data_folder.h"
#include "platform/frontends/common/real_time_pacer.h"
#include "platform/frontends/sdl/key_codes.h"
#include "platform/output/display_shape.h"
#include "platform/output/sdl_audio.h"
#include "platform/output/terminal_copy.h"
#include "platform/pc.h"

#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

namespace {

using platform::EmuTime;
using HostClock = std::chrono::steady_clock;

// Set by SIGINT and SIGTERM, read where the machine is paced.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int)
{
	g_interrupted = 1;
}

constexpr int ExitInterrupted = 130;

// The window: each frame is scaled to the largest 4:3 rectangle that fits,
// letterboxed. Scaling is sharp: the picture is first enlarged by whole
// numbers of pixels (no filtering), then that image is scaled the small
// remaining way with linear filtering, so pixels stay crisp at any size and
// exact at whole-number sizes.
class Window : public platform::FrameSink {
public:
	Window()
	{
		if (!HasGraphicsDevice()) {
			UseSoftwareRenderer();
		}
		Open();
		if (DrawsWithSoftwareGl()) {
			// A software OpenGL (no graphics driver, a virtual display) costs far
			// more than SDL's own software renderer: start again with that.
			Close();
			UseSoftwareRenderer();
			Open();
		}
		Present();
	}

	~Window() override { Close(); }

	void OnFrame(const platform::Frame& frame) override
	{
		if (frame.width <= 0 || frame.height <= 0) {
			return;
		}
		// A still picture costs nothing to show again.
		if (picture_ && frame.picture != 0 && frame.picture == shown_picture_) {
			return;
		}
		shown_picture_ = frame.picture;
		if (frame.width != width_ || frame.height != height_ || !picture_) {
			if (picture_) {
				SDL_DestroyTexture(picture_);
			}
			width_ = frame.width;
			height_ = frame.height;
			picture_ =
			    SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, width_, height_);
			if (!picture_) {
				throw std::runtime_error(std::string("cannot create the picture texture: ") + SDL_GetError());
			}
			SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
		}
		SDL_UpdateTexture(picture_, nullptr, frame.rgb.data(), width_ * 3);
		Present();
	}

	void Present()
	{
		SDL_SetRenderTarget(renderer_, nullptr);
		SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
		SDL_RenderClear(renderer_);
		if (picture_) {
			const SDL_Rect target = PictureRect();
			DrawPicture(target);
		}
		SDL_RenderPresent(renderer_);
	}

	void ToggleFullScreen()
	{
		const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
		SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
		Present();
	}

private:
	void Open()
	{
		window_ = SDL_CreateWindow("qolm", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
		                           SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
		if (!window_) {
			throw std::runtime_error(std::string("cannot open a window: ") + SDL_GetError());
		}
		SDL_SetWindowMinimumSize(window_, 320, 240);
		renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
		if (!renderer_) {
			renderer_ = SDL_CreateRenderer(window_, -1, 0);
		}
		if (!renderer_) {
			throw std::runtime_error(std::string("cannot draw in the window: ") + SDL_GetError());
		}
	}

	void Close()
	{
		if (scaled_) {
			SDL_DestroyTexture(scaled_);
			scaled_ = nullptr;
		}
		if (picture_) {
			SDL_DestroyTexture(picture_);
			picture_ = nullptr;
		}
		if (renderer_) {
			SDL_DestroyRenderer(renderer_);
			renderer_ = nullptr;
		}
		if (window_) {
			SDL_DestroyWindow(window_);
			window_ = nullptr;
		}
	}

	// Without a DRI device there is no graphics driver, and OpenGL could only
	// be a software one: trying it first would map its large compiler library
	// for nothing.
	static bool HasGraphicsDevice()
	{
		std::error_code error;
		return std::filesystem::exists("/dev/dri", error);
	}

	static void UseSoftwareRenderer()
	{
		SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
		SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
	}

	bool DrawsWithSoftwareGl() const
	{
		SDL_RendererInfo info{};
		if (SDL_GetRendererInfo(renderer_, &info) != 0 || std::string_view(info.name).rfind("opengl", 0) != 0) {
			return false;
		}
		using GetString = const unsigned char* (*)(unsigned int);
		constexpr unsigned int GlRenderer = 0x1F01;
		const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
		const unsigned char* name = get_string ? get_string(GlRenderer) : nullptr;
		if (!name) {
			return false;
		}
		const std::string_view renderer(reinterpret_cast<const char*>(name));
		return renderer.find("llvmpipe") != std::string_view::npos ||
		       renderer.find("softpipe") != std::string_view::npos ||
		       renderer.find("Software Rasterizer") != std::string_view::npos;
	}

	SDL_Rect PictureRect() const
	{
		int w = 0;
		int h = 0;
		SDL_GetRendererOutputSize(renderer_, &w, &h);
		const platform::PictureRect rect = platform::FourByThreeRect(w, h);
		return SDL_Rect{rect.x, rect.y, rect.width, rect.height};
	}

	void DrawPicture(const SDL_Rect& target)
	{
		const int kx = platform::WholeFactor(target.w, width_);
		const int ky = platform::WholeFactor(target.h, height_);
		if (kx * width_ == target.w && ky * height_ == target.h) {
			SDL_RenderCopy(renderer_, picture_, nullptr, &target); // whole numbers: exact
			return;
		}
		if (!scaled_ || scaled_w_ != kx * width_ || scaled_h_ != ky * height_) {
			if (scaled_) {
				SDL_DestroyTexture(scaled_);
			}
			scaled_w_ = kx * width_;
			scaled_h_ = ky * height_;
			scaled_ =
			    SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, scaled_w_, scaled_h_);
			if (scaled_) {
				SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
			}
		}
		if (!scaled_ || SDL_SetRenderTarget(renderer_, scaled_) != 0) {
			SDL_RenderCopy(renderer_, picture_, nullptr, &target); // no render targets: plain nearest
			return;
		}
		SDL_RenderCopy(renderer_, picture_, nullptr, nullptr);
		SDL_SetRenderTarget(renderer_, nullptr);
		SDL_RenderCopy(renderer_, scaled_, nullptr, &target);
	}

	SDL_Window* window_ = nullptr;
	SDL_Renderer* renderer_ = nullptr;
	SDL_Texture* picture_ = nullptr;
	SDL_Texture* scaled_ = nullptr;
	std::uint64_t shown_picture_ = 0;
	int width_ = 0;
	int height_ = 0;
	int scaled_w_ = 0;
	int scaled_h_ = 0;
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
		if (g_interrupted) {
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
				} else if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
				           event.window.event == SDL_WINDOWEVENT_EXPOSED) {
					window_.Present();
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
		return input.stop_reason() == StopReason::Interrupted ? ExitInterrupted : 0;
	}
	return 0;
}

} // namespace

int main(int, char**)
{
	// Ctrl+C ends the program at the next pacing step (a few milliseconds).
	SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
	struct sigaction action {};
	action.sa_handler = OnInterrupt;
	sigemptyset(&action.sa_mask);
	sigaction(SIGINT, &action, nullptr);
	sigaction(SIGTERM, &action, nullptr);

	if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
		std::fprintf(stderr, "qolm: cannot start the display: %s\n", SDL_GetError());
		return 1;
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
