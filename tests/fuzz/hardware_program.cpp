/*
 * Interprets an arbitrary byte string as a sequence of operations on a fresh emulated PC. Each
 * step takes an operation byte and a port byte, then whatever operands that operation needs; reads
 * past the input's end give zero, so a last step that is cut short still completes. The video and
 * sound devices deliver to one checker, which counts their output, tests the frame sizes and folds
 * everything into a single running hash in order of delivery.
 */
#include "tests/fuzz/hardware_program.h"

#include "platform/pc.h"

#include <array>
#include <cstring>

namespace fuzz {
namespace {

// The ports of the emulated devices, and a few nobody claims.
constexpr std::array<std::uint16_t, 40> Ports = {
    0x020, 0x021, 0x040, 0x043, 0x060, 0x3C0, 0x3C1, 0x3C2, 0x3C4, 0x3C5, 0x3C6, 0x3C7, 0x3C8, 0x3C9,
    0x3CE, 0x3CF, 0x3D4, 0x3D5, 0x3DA, 0x3CC, 0x220, 0x226, 0x228, 0x229, 0x22B, 0x322, 0x323, 0x324,
    0x325, 0x327, 0x322, 0x323, 0x324, 0x325, 0x3D4, 0x3D5, 0x3C4, 0x3C5, 0x300, 0x3B4,
};

class Reader {
public:
	Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
	bool More() const { return position_ < size_; }
	std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
	std::uint16_t Word() { return static_cast<std::uint16_t>(Byte() | (Byte() << 8)); }

private:
	const std::uint8_t* data_;
	std::size_t size_;
	std::size_t position_ = 0;
};

// FNV-1a 64 over 64-bit words (and the tail's bytes), continued over each
// block of output: a frame is hashed in an eighth of the steps.
void Mix(std::uint64_t& hash, const void* data, std::size_t size)
{
	// Whole 8-byte groups go first and the remainder byte by byte: 13 bytes make one word step and
	// five byte steps. The words are copied out with memcpy because the data need not be aligned
	// for a 64-bit read.
	const auto* bytes = static_cast<const std::uint8_t*>(data);
	std::size_t i = 0;
	for (; i + 8 <= size; i += 8) {
		std::uint64_t word = 0;
		std::memcpy(&word, bytes + i, 8);
		hash = (hash ^ word) * 0x100000001B3ull;
	}
	for (; i < size; ++i) {
		hash = (hash ^ bytes[i]) * 0x100000001B3ull;
	}
}

struct OutputChecker : platform::FrameSink, platform::AudioSink {
	void OnFrame(const platform::Frame& frame) override
	{
		++result.frames;
		const auto expected = static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * 3;
		// The signs are tested separately because the casts would hide them: -1 by -1 wraps to a
		// product of 1, so a 3-byte frame would pass the size test alone.
		if (frame.width < 0 || frame.height < 0 || frame.rgb.size() != expected) {
			++result.malformed_frames;
		}
		Mix(result.output_hash, frame.rgb.data(), frame.rgb.size());
	}
	void OnAudio(const std::int16_t* stereo, std::size_t frames, double) override
	{
		result.audio_frames += frames;
		// A stereo frame is two 16-bit samples, hence four bytes: 10 frames hash 40 bytes.
		Mix(result.output_hash, stereo, frames * 4);
	}
	HardwareProgramResult result{.output_hash = 0xCBF29CE484222325ull};
};

} // namespace

HardwareProgramResult RunHardwareProgram(const std::uint8_t* data, std::size_t size)
{
	platform::Pc pc;
	OutputChecker output;
	pc.vga().SetFrameSink(&output);
	pc.gf1().SetAudioSink(&output);
	Reader in(data, size);
	std::array<std::uint8_t, 768> palette{};
	while (in.More()) {
		const std::uint8_t op = in.Byte();
		// The port byte is consumed by every operation, even one that uses no port. Ports listed
		// twice in the table are drawn more often.
		const std::uint16_t port = Ports[in.Byte() % Ports.size()];
		switch (op % 10) {
		case 0:
		case 1:
			pc.Out8(port, in.Byte());
			break;
		case 2:
			pc.Out16(port, in.Word());
			break;
		case 3:
			pc.In8(port);
			break;
		case 4:
			pc.VideoStore8(in.Word(), in.Byte());
			break;
		case 5: {
			const std::uint16_t offset = in.Word();
			pc.VideoStore32(offset, static_cast<std::uint32_t>(in.Word()) << 16 | in.Word());
			pc.VideoLoad8(offset);
			break;
		}
		case 6:
			pc.BiosSetMode(in.Byte() & 1 ? 0x13 : 0x03);
			break;
		case 7:
			// Up to 8 ms: a long program stays quick to run, and longer
			// waits are a few of these in a row.
			pc.AdvanceBy(static_cast<platform::EmuTime>(in.Word() % 8192) * platform::PicosPerMicro);
			break;
		case 8: {
			// This takes 768 input bytes whatever is left, so a shorter remainder is used up here
			// and the palette's tail becomes zero.
			for (std::uint8_t& c : palette) {
				c = in.Byte();
			}
			// Adding one in a wider type gives 1 to 256, never 0; 256 entries of three bytes are
			// exactly the palette's 768.
			pc.BiosLoadDac(in.Byte(), static_cast<std::uint16_t>(in.Byte() + 1), palette.data());
			break;
		}
		case 9:
			pc.DosPrint("fuzz\r\n\x07\x08 text$");
			break;
		}
	}
	pc.AdvanceBy(50 * platform::PicosPerMilli);
	// The flush has to come before the result is copied out, since samples delivered by it still
	// change the hash and the count.
	pc.gf1().FlushAudio();
	output.result.end_time = pc.Now();
	return output.result;
}

} // namespace fuzz
