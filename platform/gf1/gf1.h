#pragma once

#include "platform/core/clock.h"
#include "platform/core/io_device.h"
#include "platform/core/port_bus.h"
#include "platform/core/sinks.h"
#include "platform/gf1/dram.h"
#include "platform/gf1/gf1_ports.h"
#include "platform/gf1/line_output.h"
#include "platform/gf1/mixer.h"
#include "platform/gf1/voice.h"

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

// The GF1 synthesizer of the sound card at base 220h: global and voice
// registers, 1 MiB of sample memory, 32 voices and the mixer. It renders its
// output up to the current instant before every port access, so each write
// takes effect at the right output frame and every read sees the state of
// that instant.
//
// One output frame is one pass over the active voices, 617400 / N frames per
// second for N active voices (14..32). Each active voice contributes its
// interpolated sample scaled by the volume law and pan law of volume_law.h;
// the voices are summed in 32 bits (headroom for 32 voices at full scale)
// and the sum is saturated to signed 16 bits per side. The DAC puts out 0
// while the chip is held in reset, while the reset register's DAC bit is
// clear, or while mix control bit 1 (line out off) is set. The sink gets the
// board's line output: the DAC's values through its coupling capacitor
// (line_output.h).
class Gf1 : public IoDevice, public TimedDevice {
public:
	static constexpr std::int64_t ChipRateHz = 617400; // frames per second times voices
	static constexpr int VoiceCount = 32;
	static constexpr int MinActiveVoices = 14;
	// Frames handed to a live sink per event: 2.9 ms at 14 voices, 6.6 ms at
	// 32.
	static constexpr std::int64_t BlockFrames = 128;
	// While the DAC is silent the blocks are longer (46 ms at 14 voices), so
	// a machine idle on its last screen wakes its host less often; a write
	// that makes the card audible to a live sink brings the next block back
	// in. A sink that is not live (a file), or none, always gets these.
	static constexpr std::int64_t LongBlockFrames = 2048;

	explicit Gf1(Clock& clock);
	~Gf1() override;

	// Ports base+0h-Fh and base+100h-10Fh.
	void ClaimPorts(PortBus& bus);
	std::uint8_t In8(std::uint16_t port) override;
	void Out8(std::uint16_t port, std::uint8_t value) override;
	std::uint16_t In16(std::uint16_t port) override;
	void Out16(std::uint16_t port, std::uint16_t value) override;

	// Mixes every output frame due by instant t.
	void RenderUpTo(EmuTime t);

	// Hands rendered output to the sink at a steady pace (a few milliseconds).
	EmuTime NextEventTime() const override;
	const EmuTime* NextEventTimeField() const override { return &delivery_time_; }
	void RunEvent(EmuTime at) override;
	// Where the sink listens: the board's line output, or the DAC before it
	// (the chip's own sums, for tests of its arithmetic).
	enum class Tap { LineOutput, Dac };
	void SetAudioSink(AudioSink* sink, Tap tap = Tap::LineOutput);
	// Renders up to now and hands over what is pending, e.g. at the end of a run.
	void FlushAudio();
	// Which voices reach the output, a bit a voice (all by default): a host's
	// listening aid outside the chip's registers, for rendering voices on
	// their own. The voices left out run on unheard.
	void SetHeardVoices(std::uint32_t mask) { heard_voices_ = mask; }

	// State views for tests and tools.
	int ActiveVoices() const;
	double OutputRateHz() const { return static_cast<double>(ChipRateHz) / ActiveVoices(); }
	const gf1::Dram& dram() const { return dram_; }
	const gf1::Voice& voice(int index) const { return voices_[static_cast<std::size_t>(index & 31)]; }
	// Output frames produced since power-on.
	std::uint64_t FramesProduced() const { return frames_produced_; }

private:
	std::uint16_t ReadRegister(std::uint8_t index);
	void WriteRegister(std::uint8_t index, std::uint16_t value);
	void WriteReset(std::uint8_t value);
	void MasterReset();
	void WriteActiveVoices(std::uint8_t value);
	std::uint8_t ReadIrqStatus() const;
	std::uint8_t ReadIrqSource();
	std::int64_t FramesDueBy(EmuTime t) const;
	void MixFrames(std::int64_t count);
	// Room for `frames` more frames of pending output, which the caller fills.
	std::int16_t* PendingSpace(std::size_t frames);
	bool Audible() const;
	void DeliverPending();
	void ScheduleDelivery();
	// Whether a live sink hears the card: the blocks are short.
	bool HeardLive() const;
	// After a write that may have made the card audible.
	void ShortenLongBlock();

	Clock& clock_;
	gf1::Dram dram_;
	std::array<gf1::Voice, VoiceCount> voices_{};

	// Ports.
	std::uint8_t mix_control_ = 0x0B;
	std::uint8_t voice_select_ = 0;
	std::uint8_t register_select_ = 0;
	std::uint8_t data_low_ = 0;

	// Global registers.
	std::uint8_t reset_ = 0;
	std::uint8_t active_field_ = MinActiveVoices - 1;
	std::uint32_t dram_address_ = 0;
	std::uint8_t dma_control_ = 0;
	std::uint16_t dma_address_ = 0;
	std::uint8_t timer_control_ = 0;
	std::uint8_t timer1_count_ = 0;
	std::uint8_t timer2_count_ = 0;
	std::uint8_t sampling_rate_ = 0;
	std::uint8_t sampling_control_ = 0;
	std::uint8_t joystick_trim_ = 0;

	// Output timing: frame k of the current rate falls at
	// TickTime(origin_, k, ChipRateHz, ActiveVoices()).
	EmuTime origin_ = 0;
	std::int64_t frames_done_ = 0;
	EmuTime next_frame_at_ = 0; // instant of frame frames_done_ + 1
	std::int64_t deliver_at_frame_ = BlockFrames;
	EmuTime delivery_time_ = 0;     // instant of frame deliver_at_frame_, kept for the clock
	std::uint64_t chip_frames_ = 0; // frames run since the chip left reset
	std::uint64_t frames_produced_ = 0;
	std::uint32_t heard_voices_ = ~std::uint32_t{0};

	// What each idle voice adds to every frame, kept while nothing it depends
	// on changes: a bit a voice in idle_outputs_known_, cleared by a write to
	// its registers, by any DRAM write, by a reset and when it moves.
	std::array<gf1::SideSample, VoiceCount> idle_outputs_{};
	std::uint32_t idle_outputs_known_ = 0;

	gf1::LineOutput line_output_;
	// Output not yet handed over: the first pending_samples_ values of
	// pending_, interleaved stereo. pending_ keeps its size from block to
	// block, so frames are written straight in, not cleared first.
	std::vector<std::int16_t> pending_;
	std::size_t pending_samples_ = 0;
	AudioSink* sink_ = nullptr;
	Tap tap_ = Tap::LineOutput;
};

} // namespace platform
