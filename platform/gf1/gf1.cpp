#include "platform/gf1/gf1.h"

#include "platform/core/cpu.h"
#include "platform/gf1/mixer.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define QOLM_WIDE_OUTPUT 1
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>

namespace platform {
namespace {

using namespace gf1;

// Frames mixed at a time into the accumulators: what a port access brings
// due (a few hundred frames under the player) in one pass over the voices.
constexpr std::size_t ChunkFrames = 1024;

std::uint16_t BothBytes(std::uint8_t value)
{
	return static_cast<std::uint16_t>(value | (value << 8));
}

std::int16_t Saturate(std::int32_t sum)
{
	return static_cast<std::int16_t>(std::clamp(sum, -32768, 32767));
}

#if QOLM_WIDE_OUTPUT
// Both sides' sums set to `constant`, eight frames a store.
[[gnu::target("avx2")]] void FillWide(std::int32_t* left, std::int32_t* right, std::size_t frames, SideSample constant)
{
	std::fill_n(left, frames, constant.left);
	std::fill_n(right, frames, constant.right);
}

// Interleave's loop eight frames at a time: the pack works within each
// 128-bit half, which holds four whole frames in order. Returns the frames
// done.
[[gnu::target("avx2")]] std::size_t InterleaveWide(const std::int32_t* left, const std::int32_t* right,
                                                   std::size_t frames, std::int16_t* out)
{
	std::size_t n = 0;
	for (; n + 8 <= frames; n += 8) {
		const __m256i l = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(left + n));
		const __m256i r = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(right + n));
		const __m256i packed = _mm256_packs_epi32(_mm256_unpacklo_epi32(l, r), _mm256_unpackhi_epi32(l, r));
		_mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * n), packed);
	}
	return n;
}
#endif

// Both sides' sums set to `constant`.
void Fill(std::int32_t* left, std::int32_t* right, std::size_t frames, SideSample constant)
{
#if QOLM_WIDE_OUTPUT
	if (HasAvx2()) {
		FillWide(left, right, frames, constant);
		return;
	}
#endif
	std::fill_n(left, frames, constant.left);
	std::fill_n(right, frames, constant.right);
}

// The two sides' sums, interleaved and saturated to 16 bits: the DAC.
void Interleave(const std::int32_t* left, const std::int32_t* right, std::size_t frames, std::int16_t* out)
{
	std::size_t n = 0;
#if QOLM_WIDE_OUTPUT
	if (HasAvx2()) {
		n = InterleaveWide(left, right, frames, out);
	}
#endif
#if defined(__SSE2__)
	// Four frames at a time: the saturating pack is Saturate.
	for (; n + 4 <= frames; n += 4) {
		const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(left + n));
		const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(right + n));
		const __m128i packed = _mm_packs_epi32(_mm_unpacklo_epi32(l, r), _mm_unpackhi_epi32(l, r));
		_mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * n), packed);
	}
#endif
	for (; n < frames; ++n) {
		out[2 * n] = Saturate(left[n]);
		out[2 * n + 1] = Saturate(right[n]);
	}
}

} // namespace

Gf1::Gf1(Clock& clock) : clock_(clock)
{
	line_output_.SetRate(OutputRateHz());
	pending_.resize(static_cast<std::size_t>(LongBlockFrames) * 2);
	ScheduleDelivery();
}

Gf1::~Gf1() = default;

int Gf1::ActiveVoices() const
{
	return std::clamp(active_field_ + 1, MinActiveVoices, VoiceCount);
}

void Gf1::ClaimPorts(PortBus& bus)
{
	bus.Claim(Base, LowPortCount, this);
	bus.Claim(FirstHighPort, HighPortCount, this);
}

std::uint8_t Gf1::In8(std::uint16_t port)
{
	RenderUpTo(clock_.Now());
	switch (port) {
	case IrqStatusPort:
		return ReadIrqStatus();
	case VoiceSelectPort:
		return voice_select_;
	case RegisterSelectPort:
		return register_select_;
	case DataLowPort:
		return static_cast<std::uint8_t>(ReadRegister(register_select_));
	case DataHighPort:
		return static_cast<std::uint8_t>(ReadRegister(register_select_) >> 8);
	case DramDataPort:
		return dram_.Read(dram_address_);
	default:
		// Mix control and the other ports are not read back: the bus floats.
		return 0xFF;
	}
}

void Gf1::Out8(std::uint16_t port, std::uint8_t value)
{
	RenderUpTo(clock_.Now());
	switch (port) {
	case MixControlPort:
		mix_control_ = value;
		ShortenLongBlock();
		break;
	case VoiceSelectPort:
		voice_select_ = value;
		break;
	case RegisterSelectPort:
		register_select_ = value;
		break;
	case DataLowPort:
		// Latched; the register is written when the high byte arrives.
		data_low_ = value;
		break;
	case DataHighPort:
		WriteRegister(register_select_, static_cast<std::uint16_t>(data_low_ | (value << 8)));
		break;
	case DramDataPort:
		dram_.Write(dram_address_, value);
		idle_outputs_known_ = 0;
		break;
	default:
		break;
	}
}

std::uint16_t Gf1::In16(std::uint16_t port)
{
	if (port == DataLowPort) {
		RenderUpTo(clock_.Now());
		return ReadRegister(register_select_);
	}
	return IoDevice::In16(port);
}

void Gf1::Out16(std::uint16_t port, std::uint16_t value)
{
	if (port == DataLowPort) {
		RenderUpTo(clock_.Now());
		data_low_ = static_cast<std::uint8_t>(value);
		WriteRegister(register_select_, value);
		return;
	}
	IoDevice::Out16(port, value);
}

std::uint16_t Gf1::ReadRegister(std::uint8_t index)
{
	const std::uint8_t global = index & 0x7F;
	switch (global) {
	case reg::DramDmaControl: {
		// Bit 6 reads the terminal-count interrupt, cleared by the read; no
		// transfer runs here, so it never comes.
		return BothBytes(static_cast<std::uint8_t>(dma_control_ & ~0x40));
	}
	case reg::DmaStartAddress:
		return dma_address_;
	case reg::DramIoAddressLow:
		return static_cast<std::uint16_t>(dram_address_);
	case reg::DramIoAddressHigh:
		return BothBytes(static_cast<std::uint8_t>(dram_address_ >> 16));
	case reg::TimerControl:
		return BothBytes(timer_control_);
	case reg::Timer1Count:
		return BothBytes(timer1_count_);
	case reg::Timer2Count:
		return BothBytes(timer2_count_);
	case reg::SamplingFrequency:
		return BothBytes(sampling_rate_);
	case reg::SamplingControl:
		return BothBytes(static_cast<std::uint8_t>(sampling_control_ & ~0x40));
	case reg::JoystickTrim:
		return BothBytes(joystick_trim_);
	case reg::Reset:
		return BothBytes(reset_);
	default:
		break;
	}
	if (index == reg::ReadIrqSource) {
		return BothBytes(ReadIrqSource());
	}
	if (global == reg::ActiveVoices) {
		// The three bits above the 5-bit count read as ones.
		return BothBytes(static_cast<std::uint8_t>(0xE0 | active_field_));
	}
	if (global < reg::ActiveVoices) {
		return voices_[voice_select_ & 31].Read(global);
	}
	return 0;
}

void Gf1::WriteRegister(std::uint8_t index, std::uint16_t value)
{
	const auto high = static_cast<std::uint8_t>(value >> 8);
	if (index < reg::ActiveVoices) {
		voices_[voice_select_ & 31].Write(index, value);
		idle_outputs_known_ &= ~(std::uint32_t{1} << (voice_select_ & 31));
		return;
	}
	switch (index) {
	case reg::ActiveVoices:
		WriteActiveVoices(high);
		break;
	case reg::DramDmaControl:
		dma_control_ = high;
		break;
	case reg::DmaStartAddress:
		dma_address_ = value;
		break;
	case reg::DramIoAddressLow:
		dram_address_ = (dram_address_ & 0xF0000) | value;
		break;
	case reg::DramIoAddressHigh:
		dram_address_ = (dram_address_ & 0xFFFF) | (static_cast<std::uint32_t>(DramAddressHighField.Get(high)) << 16);
		break;
	case reg::TimerControl:
		timer_control_ = high;
		break;
	case reg::Timer1Count:
		timer1_count_ = high;
		break;
	case reg::Timer2Count:
		timer2_count_ = high;
		break;
	case reg::SamplingFrequency:
		sampling_rate_ = high;
		break;
	case reg::SamplingControl:
		sampling_control_ = high;
		break;
	case reg::JoystickTrim:
		joystick_trim_ = high;
		break;
	case reg::Reset:
		WriteReset(high);
		break;
	default:
		break;
	}
}

void Gf1::WriteReset(std::uint8_t value)
{
	// The DAC and interrupt enables are dropped while the chip is held in
	// reset and on the write that releases it.
	const bool was_running = (reset_ & ResetRunBit) != 0;
	if (!was_running || !(value & ResetRunBit)) {
		reset_ = value & ResetRunBit;
	} else {
		reset_ = value & (ResetRunBit | ResetDacEnableBit | ResetIrqEnableBit);
	}
	if (!(reset_ & ResetRunBit)) {
		chip_frames_ = 0;
		MasterReset();
	}
	ShortenLongBlock();
}

void Gf1::MasterReset()
{
	// Every voice and ramp stops at volume 0 in the centre with no interrupt
	// pending, 14 voices run, and the DMA, timer and sampling controls are
	// cleared. Locations, frequencies, ramp settings and DRAM are kept.
	for (gf1::Voice& v : voices_) {
		v.control = VoiceStoppedBit | VoiceStopBit;
		v.ramp.control = RampStoppedBit | RampStopBit;
		v.ramp.volume = 0;
		v.pan = 7;
	}
	idle_outputs_known_ = 0;
	WriteActiveVoices(0xC0 | (MinActiveVoices - 1));
	dma_control_ = 0;
	timer_control_ = 0;
	sampling_control_ = 0;
}

void Gf1::WriteActiveVoices(std::uint8_t value)
{
	const int before = ActiveVoices();
	active_field_ = value & 0x1F;
	if (ActiveVoices() == before) {
		return;
	}
	// A block handed to the sink never mixes two rates. The frames of the
	// new rate follow on from the last frame of the old one.
	DeliverPending();
	line_output_.SetRate(OutputRateHz());
	origin_ = TickTime(origin_, frames_done_, ChipRateHz, before);
	frames_done_ = 0;
	next_frame_at_ = TickTime(origin_, 1, ChipRateHz, ActiveVoices());
	deliver_at_frame_ = BlockFrames;
	ScheduleDelivery();
}

std::uint8_t Gf1::ReadIrqStatus() const
{
	std::uint8_t status = 0;
	if (reset_ & ResetIrqEnableBit) {
		for (const gf1::Voice& v : voices_) {
			if (v.control & VoiceIrqPendingBit) {
				status |= IrqStatusWaveBit;
			}
			if (v.ramp.control & RampIrqPendingBit) {
				status |= IrqStatusRampBit;
			}
		}
	}
	return status;
}

std::uint8_t Gf1::ReadIrqSource()
{
	// Bits 4..0 name the voice, bit 7 clear for its wave interrupt, bit 6
	// clear for its ramp interrupt; reading takes both from that voice.
	for (int i = 0; i < VoiceCount; ++i) {
		gf1::Voice& v = voices_[static_cast<std::size_t>(i)];
		const bool wave = (v.control & VoiceIrqPendingBit) != 0;
		const bool ramp = (v.ramp.control & RampIrqPendingBit) != 0;
		if (wave || ramp) {
			v.control &= static_cast<std::uint8_t>(~VoiceIrqPendingBit);
			v.ramp.control &= static_cast<std::uint8_t>(~RampIrqPendingBit);
			return static_cast<std::uint8_t>(0x20 | i | (wave ? 0 : 0x80) | (ramp ? 0 : 0x40));
		}
	}
	return 0xFF;
}

std::int64_t Gf1::FramesDueBy(EmuTime t) const
{
	const int voices = ActiveVoices();
	std::int64_t n = TicksBy(origin_, t, ChipRateHz, voices);
	while (TickTime(origin_, n + 1, ChipRateHz, voices) <= t) {
		++n;
	}
	return n;
}

void Gf1::RenderUpTo(EmuTime t)
{
	// Port accesses at one instant (an upload, a voice's registers) find
	// nothing due without working out the frame count again.
	if (t < next_frame_at_) {
		return;
	}
	const std::int64_t due = FramesDueBy(t);
	if (due > frames_done_) {
		MixFrames(due - frames_done_);
		frames_done_ = due;
	}
	next_frame_at_ = TickTime(origin_, frames_done_ + 1, ChipRateHz, ActiveVoices());
}

void Gf1::MixFrames(std::int64_t count)
{
	std::array<std::int32_t, ChunkFrames> left;
	std::array<std::int32_t, ChunkFrames> right;
	const int voices = ActiveVoices();
	const bool running = (reset_ & ResetRunBit) != 0;
	const bool audible = Audible();
	if (!running && !audible && (tap_ == Tap::Dac || line_output_.AtRest())) {
		// Held in reset with a silent DAC and a settled line output, every
		// frame is 0 and nothing moves.
		frames_produced_ += static_cast<std::uint64_t>(count);
		std::fill_n(PendingSpace(static_cast<std::size_t>(count)), static_cast<std::size_t>(count) * 2, 0);
		return;
	}
	while (count > 0) {
		const std::size_t frames = static_cast<std::size_t>(std::min<std::int64_t>(count, ChunkFrames));
		count -= static_cast<std::int64_t>(frames);
		frames_produced_ += frames;
		// The idle voices' constant output starts the sums.
		gf1::SideSample constant;
		if (audible) {
			for (int i = 0; i < voices; ++i) {
				const gf1::Voice& v = voices_[static_cast<std::size_t>(i)];
				const std::uint32_t bit = std::uint32_t{1} << i;
				if (!v.Idle() || !(heard_voices_ & bit)) {
					continue;
				}
				gf1::SideSample& out = idle_outputs_[static_cast<std::size_t>(i)];
				if (!(idle_outputs_known_ & bit)) {
					out = gf1::IdleOutput(v, dram_);
					idle_outputs_known_ |= bit;
				}
				constant.left += out.left;
				constant.right += out.right;
			}
		}
		Fill(left.data(), right.data(), frames, constant);
		// Held in reset, nothing moves.
		if (running) {
			for (int i = 0; i < voices; ++i) {
				gf1::Voice& v = voices_[static_cast<std::size_t>(i)];
				if (v.Idle()) {
					continue;
				}
				idle_outputs_known_ &= ~(std::uint32_t{1} << i);
				if (heard_voices_ >> i & 1) {
					gf1::MixVoice(v, i, dram_, chip_frames_, left.data(), right.data(), frames);
				} else {
					// Mixed as usual, so that it moves on, into a sum nobody hears.
					std::array<std::int32_t, ChunkFrames> unheard_left{};
					std::array<std::int32_t, ChunkFrames> unheard_right{};
					gf1::MixVoice(v, i, dram_, chip_frames_, unheard_left.data(), unheard_right.data(), frames);
				}
			}
			chip_frames_ += frames;
		}
		// A silent DAC puts out 0, which still passes the line output.
		if (!audible) {
			Fill(left.data(), right.data(), frames, {});
		}
		std::int16_t* out = PendingSpace(frames);
		Interleave(left.data(), right.data(), frames, out);
		if (tap_ == Tap::LineOutput) {
			line_output_.Filter(out, frames);
		}
	}
}

std::int16_t* Gf1::PendingSpace(std::size_t frames)
{
	const std::size_t at = pending_samples_;
	pending_samples_ += frames * 2;
	if (pending_samples_ > pending_.size()) {
		pending_.resize(pending_samples_);
	}
	return pending_.data() + at;
}

bool Gf1::Audible() const
{
	return (reset_ & ResetRunBit) && (reset_ & ResetDacEnableBit) && !(mix_control_ & MixLineOutOffBit);
}

bool Gf1::HeardLive() const
{
	return Audible() && sink_ && sink_->Live();
}

void Gf1::ShortenLongBlock()
{
	if (HeardLive() && deliver_at_frame_ > frames_done_ + BlockFrames) {
		deliver_at_frame_ = frames_done_ + BlockFrames;
		ScheduleDelivery();
	}
}

void Gf1::DeliverPending()
{
	if (sink_ && pending_samples_ > 0) {
		sink_->OnAudio(pending_.data(), pending_samples_ / 2, OutputRateHz());
	}
	pending_samples_ = 0;
}

void Gf1::ScheduleDelivery()
{
	delivery_time_ = TickTime(origin_, deliver_at_frame_, ChipRateHz, ActiveVoices());
}

EmuTime Gf1::NextEventTime() const
{
	return delivery_time_;
}

void Gf1::RunEvent(EmuTime at)
{
	RenderUpTo(at);
	DeliverPending();
	deliver_at_frame_ = frames_done_ + (HeardLive() ? BlockFrames : LongBlockFrames);
	ScheduleDelivery();
}

void Gf1::SetAudioSink(AudioSink* sink, Tap tap)
{
	sink_ = sink;
	tap_ = tap;
	ShortenLongBlock();
}

void Gf1::FlushAudio()
{
	RenderUpTo(clock_.Now());
	DeliverPending();
}

} // namespace platform
