#include "host/output/sdl_audio.h"

#include "host/output/quiet_stderr.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>
#include <type_traits>

namespace host {

namespace {

constexpr const char* SdlLibrary = "libSDL2-2.0.so.0";

bool Silent(const std::int16_t* stereo, std::size_t frames)
{
	return std::all_of(stereo, stereo + frames * 2, [](std::int16_t s) { return s == 0; });
}

} // namespace

// SDL's calls that play audio, from the library loaded when the first device
// opens: a program that only writes files never loads SDL, nor the dozens of
// libraries SDL needs, which cost milliseconds at every start. In a program
// linked with SDL the loaded library is that same one.
struct SdlAudioOut::Calls {
	decltype(&SDL_LogSetOutputFunction) LogSetOutputFunction;
	decltype(&SDL_WasInit) WasInit;
	decltype(&SDL_InitSubSystem) InitSubSystem;
	decltype(&SDL_GetError) GetError;
	decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
	decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
	decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
	decltype(&SDL_GetAudioDeviceStatus) GetAudioDeviceStatus;
	decltype(&SDL_GetQueuedAudioSize) GetQueuedAudioSize;
	decltype(&SDL_QueueAudio) QueueAudio;
};

const SdlAudioOut::Calls* SdlAudioOut::LoadSdl(std::string& why)
{
	static std::string failure;
	static const Calls* const calls = []() -> const Calls* {
		void* library = ::dlopen(SdlLibrary, RTLD_NOW | RTLD_LOCAL);
		if (!library) {
			const char* error = ::dlerror();
			failure = error ? error : std::string("cannot load ") + SdlLibrary;
			return nullptr;
		}
		static Calls loaded{};
		auto bind = [library](auto& call, const char* name) {
			call = reinterpret_cast<std::remove_reference_t<decltype(call)>>(::dlsym(library, name));
			if (!call && failure.empty()) {
				failure = std::string(SdlLibrary) + " has no " + name;
			}
		};
		bind(loaded.LogSetOutputFunction, "SDL_LogSetOutputFunction");
		bind(loaded.WasInit, "SDL_WasInit");
		bind(loaded.InitSubSystem, "SDL_InitSubSystem");
		bind(loaded.GetError, "SDL_GetError");
		bind(loaded.OpenAudioDevice, "SDL_OpenAudioDevice");
		bind(loaded.CloseAudioDevice, "SDL_CloseAudioDevice");
		bind(loaded.PauseAudioDevice, "SDL_PauseAudioDevice");
		bind(loaded.GetAudioDeviceStatus, "SDL_GetAudioDeviceStatus");
		bind(loaded.GetQueuedAudioSize, "SDL_GetQueuedAudioSize");
		bind(loaded.QueueAudio, "SDL_QueueAudio");
		return failure.empty() ? &loaded : nullptr;
	}();
	if (!calls) {
		why = failure;
	}
	return calls;
}

SdlAudioOut::SdlAudioOut(const char* program) : program_(program)
{
	std::string why;
	sdl_ = LoadSdl(why);
	if (!sdl_) {
		std::fprintf(stderr, "%s: no audio (%s); running silent\n", program_, why.c_str());
		return;
	}
	// The sound system's own messages stay off the terminal: the one
	// warning below says what happened.
	sdl_->LogSetOutputFunction([](void*, int, SDL_LogPriority, const char*) {}, nullptr);
	bool started = false;
	{
		QuietStderr quiet;
		started = sdl_->WasInit(SDL_INIT_AUDIO) != 0 || sdl_->InitSubSystem(SDL_INIT_AUDIO) == 0;
	}
	if (!started) {
		std::fprintf(stderr, "%s: no audio (%s); running silent\n", program_, sdl_->GetError());
		sdl_ = nullptr;
		return;
	}
	OpenDevice();
}

bool SdlAudioOut::OpenDevice()
{
	SDL_AudioSpec want{};
	want.freq = 48000;
	want.format = AUDIO_S16SYS;
	want.channels = 2;
	want.samples = 512;
	want.callback = nullptr; // queue mode: SDL's own callback drains the queue
	SDL_AudioSpec have{};
	{
		QuietStderr quiet;
		device_ = sdl_->OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
	}
	if (device_ == 0) {
		std::fprintf(stderr, "%s: no audio device (%s); running silent\n", program_, sdl_->GetError());
		return false;
	}
	if (!resampler_ || have.freq != device_rate_) {
		device_rate_ = have.freq;
		resampler_ = std::make_unique<StereoResampler>(device_rate_, StereoResampler::Quality::Fast);
	}
	playing_ = false;
	return true;
}

void SdlAudioOut::SetPaused(bool paused)
{
	if (device_ != 0 && playing_) {
		sdl_->PauseAudioDevice(device_, paused ? 1 : 0);
	}
}

double SdlAudioOut::SecondsLeftToPlay() const
{
	if (device_ == 0 || !playing_ || silent_frames_ >= SettledFrames) {
		return std::numeric_limits<double>::infinity();
	}
	return sdl_->GetQueuedAudioSize(device_) / (device_rate_ * 4.0);
}

SdlAudioOut::~SdlAudioOut()
{
	if (device_ != 0) {
		sdl_->CloseAudioDevice(device_);
	}
}

void SdlAudioOut::OnAudio(const std::int16_t* stereo, std::size_t frames, double rate_hz)
{
	if (idle_) {
		if (Silent(stereo, frames)) {
			return;
		}
		// Sound again after a long silence: the device opens as at the start.
		idle_ = false;
		silence_due_ = 0;
		if (!OpenDevice()) {
			return;
		}
	}
	if (device_ == 0) {
		return;
	}
	if (sdl_->GetAudioDeviceStatus(device_) == SDL_AUDIO_STOPPED) {
		// The device went away (unplugged, its server ended): the program
		// goes on without sound.
		std::fprintf(stderr, "%s: the audio device was lost; running silent\n", program_);
		sdl_->CloseAudioDevice(device_);
		device_ = 0;
		return;
	}
	Convert(stereo, frames, rate_hz);
	if (silent_frames_ >= SettledFrames && static_cast<double>(silent_frames_) >= IdleSeconds * rate_hz) {
		// Long silent (all it has queued is silence): the device closes
		// until sound comes, so that its thread stops waking.
		sdl_->CloseAudioDevice(device_);
		device_ = 0;
		idle_ = true;
		return;
	}
	if (converted_.empty()) {
		return;
	}
	const double bytes_per_second = device_rate_ * 4.0;
	const Uint32 queued = sdl_->GetQueuedAudioSize(device_);
	const auto bytes = static_cast<Uint32>(converted_.size() * sizeof(std::int16_t));
	if (queued + bytes > MaxQueueSeconds * bytes_per_second) {
		return; // ahead of the device: drop rather than add latency
	}
	sdl_->QueueAudio(device_, converted_.data(), bytes);
	if (!playing_ && queued + bytes >= StartQueueSeconds * bytes_per_second) {
		sdl_->PauseAudioDevice(device_, 0);
		playing_ = true;
	}
}

void SdlAudioOut::Convert(const std::int16_t* stereo, std::size_t frames, double rate_hz)
{
	converted_.clear();
	const bool silent = Silent(stereo, frames);
	if (silent && silent_frames_ >= SettledFrames) {
		silent_frames_ += frames;
		silence_due_ += static_cast<double>(frames) * device_rate_ / rate_hz;
		const auto whole = static_cast<std::size_t>(silence_due_);
		silence_due_ -= static_cast<double>(whole);
		converted_.assign(whole * 2, 0);
		return;
	}
	silent_frames_ = silent ? silent_frames_ + frames : 0;
	resampler_->Process(stereo, frames, rate_hz, converted_);
}

} // namespace host
