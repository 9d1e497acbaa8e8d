#pragma once

#include "host/output/resampler.h"
#include "platform/core/sinks.h"

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

// The card's output on the host's audio device, resampled to the device's
// rate and handed to SDL's queue, which the device drains. The queue is kept
// short: playback starts once StartQueue is queued, and output that would
// push it beyond MaxQueue is dropped (after a host stall the clock
// re-synchronises, so no backlog builds up). Without an audio device, or
// once the device is lost, the output is dropped after one warning on
// standard error that names the program. Once the card has been silent for
// longer than the resampler remembers, silent blocks go to the queue as
// silence at the device's rate without being resampled, so a window left on
// a still screen costs next to nothing; after IdleSeconds of silence the
// device closes (its thread would wake a hundred times a second to play
// silence) and opens again at the next sound.
class SdlAudioOut : public platform::AudioSink {
public:
	static constexpr double StartQueueSeconds = 0.040;
	static constexpr double MaxQueueSeconds = 0.120;
	static constexpr double IdleSeconds = 2.0;

	// SDL's audio subsystem must be initialised (or initialisable).
	explicit SdlAudioOut(const char* program);
	~SdlAudioOut() override;
	SdlAudioOut(const SdlAudioOut&) = delete;
	SdlAudioOut& operator=(const SdlAudioOut&) = delete;

	// Whether the device is open: not without one, nor over a long silence.
	bool open() const { return device_ != 0; }
	// While paused the device holds what it has queued, and plays on from
	// there once resumed.
	void SetPaused(bool paused);
	// How long the device plays on from its queue before it needs more:
	// infinity while it has not started, or silence is all it would play.
	double SecondsLeftToPlay() const;
	void OnAudio(const std::int16_t* stereo, std::size_t frames, double rate_hz) override;

private:
	struct Calls;
	// The library's calls, or null with the reason in `why`: loaded at the
	// first call and kept.
	static const Calls* LoadSdl(std::string& why);

	const char* program_;
	const Calls* sdl_ = nullptr; // none without the library or its audio
	SDL_AudioDeviceID device_ = 0;
	int device_rate_ = 0;
	bool playing_ = false;
	// Silent frames in a row after which the resampler holds only silence.
	static constexpr std::size_t SettledFrames = 8192;

	// Opens the default device (playback starts once StartQueue is queued);
	// false, after a warning, when there is none.
	bool OpenDevice();
	void Convert(const std::int16_t* stereo, std::size_t frames, double rate_hz);

	std::unique_ptr<StereoResampler> resampler_;
	std::vector<std::int16_t> converted_;
	std::size_t silent_frames_ = 0;
	bool idle_ = false;      // the device closed over a long silence
	double silence_due_ = 0; // device frames the skipped silence stands for, not yet queued
};

} // namespace host
