// The audio device on SDL's dummy driver: closed over a long silence and
// opened again, playing, at the next sound.

#include "host/output/sdl_audio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace host {
namespace {

constexpr double Rate = 44100;

// A tenth of a second of the card's output: silence, or a tone.
void Feed(SdlAudioOut& audio, bool tone)
{
	std::vector<std::int16_t> block(4410 * 2, 0);
	if (tone) {
		for (std::size_t i = 0; i < block.size(); ++i) {
			block[i] = static_cast<std::int16_t>(8000 * std::sin(0.05 * static_cast<double>(i / 2)));
		}
	}
	audio.OnAudio(block.data(), block.size() / 2, Rate);
}

TEST(SdlAudioOut, ClosesOverALongSilenceAndOpensAtTheNextSound)
{
	setenv("SDL_AUDIODRIVER", "dummy", 1);
	SdlAudioOut audio("test");
	unsetenv("SDL_AUDIODRIVER");
	ASSERT_TRUE(audio.open());
	Feed(audio, true);
	EXPECT_LT(audio.SecondsLeftToPlay(), SdlAudioOut::MaxQueueSeconds + 0.001) << "playing the tone";

	// A pause shorter than IdleSeconds keeps the device.
	for (int block = 0; block < 10; ++block) {
		Feed(audio, false);
	}
	EXPECT_TRUE(audio.open());
	for (int block = 0; block < 15; ++block) {
		Feed(audio, false);
	}
	EXPECT_FALSE(audio.open());
	Feed(audio, false);
	EXPECT_FALSE(audio.open()) << "silence opens nothing";

	Feed(audio, true);
	EXPECT_TRUE(audio.open());
	EXPECT_LT(audio.SecondsLeftToPlay(), SdlAudioOut::MaxQueueSeconds + 0.001) << "playing again";
	SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace
} // namespace host
