#pragma once

#include "platform/core/clock.h"
#include "platform/core/io_device.h"
#include "platform/core/sinks.h"

#include <cstdint>

namespace platform {

// The GF1 synthesizer of the sound card at base 220h: global and voice
// registers, 1 MiB of sample memory, 32 voices and the mixer. It renders its
// output up to the current instant before every port access, so each write
// takes effect at the right output frame.
class Gf1 : public IoDevice, public TimedDevice {
public:
	static constexpr std::uint16_t kBase = 0x220;

	explicit Gf1(Clock& clock);
	~Gf1() override;

	// Ports base+0h-Fh and base+100h-10Fh.
	std::uint8_t In8(std::uint16_t port) override;
	void Out8(std::uint16_t port, std::uint8_t value) override;
	std::uint16_t In16(std::uint16_t port) override;
	void Out16(std::uint16_t port, std::uint16_t value) override;

	// Mixes every output frame due by instant t.
	void RenderUpTo(EmuTime t);

	// Hands rendered output to the sink at a steady pace (a few milliseconds).
	EmuTime NextEventTime() const override;
	void RunEvent(EmuTime at) override;
	void SetAudioSink(AudioSink* sink);
};

} // namespace platform
