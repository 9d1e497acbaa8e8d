/*
 * Turns blocks of stereo samples at the card's rate into a WAV file. Samples gather in `input_`,
 * go through `PostInput()` to `Resample()`, directly or as a job of the worker, and from there to
 * the file. The header goes out first and, where the file can be rewritten, again at the end with
 * the real byte count. While a worker runs, the resampler, `resampled_` and `data_bytes_` belong
 * to its jobs; the caller reads the count only after `Drain()`.
 */
#include "host/output/wav_writer.h"

#include <array>
#include <bit>
#include <limits>

namespace host {
namespace {

void Put16(char*& p, std::uint16_t v)
{
	*p++ = static_cast<char>(v);
	*p++ = static_cast<char>(v >> 8);
}

void Put32(char*& p, std::uint32_t v)
{
	Put16(p, static_cast<std::uint16_t>(v));
	Put16(p, static_cast<std::uint16_t>(v >> 16));
}

constexpr std::uint32_t HeaderBytes = 44;
// The RIFF sizes are 32-bit; beyond this the data is no longer counted.
constexpr std::uint64_t MaxDataBytes = std::numeric_limits<std::uint32_t>::max() - HeaderBytes;

// The 44-byte header of a PCM WAV file whose data has `data_bytes`.
std::array<char, HeaderBytes> Header(std::uint32_t data_bytes)
{
	constexpr std::uint16_t Channels = 2;
	constexpr std::uint32_t Rate = WavWriter::Rate;
	constexpr std::uint16_t Bits = 16;
	std::array<char, HeaderBytes> header{};
	char* p = header.data();
	auto tag = [&p](const char* four) {
		for (int i = 0; i < 4; ++i) {
			*p++ = four[i];
		}
	};
	tag("RIFF");
	// This size leaves out the tag and the size field itself: 44 - 8 = 36 bytes of header, plus
	// the data. With `MaxDataBytes` the sum still fits in 32 bits.
	Put32(p, 36 + data_bytes);
	tag("WAVE");
	tag("fmt ");
	Put32(p, 16);
	Put16(p, 1); // PCM
	Put16(p, Channels);
	Put32(p, Rate);
	Put32(p, Rate * Channels * Bits / 8);
	Put16(p, Channels * Bits / 8);
	Put16(p, Bits);
	tag("data");
	Put32(p, data_bytes);
	return header;
}

} // namespace

WavWriter::WavWriter(const std::filesystem::path& path, Work work)
    : file_(path, Streams::Yes, Caching::Direct), resampler_(Rate, StereoResampler::Quality::Good),
      worker_(work == Work::OnWorker ? std::make_unique<SerialWorker>(WaitingBlocks) : nullptr)
{
	const auto header = Header(file_.in_place() ? static_cast<std::uint32_t>(MaxDataBytes) : 0);
	file_.Write(header.data(), header.size());
}

void WavWriter::OnAudio(const std::int16_t* stereo, std::size_t frames, double rate_hz)
{
	if (finished_) {
		return;
	}
	// The card's small blocks are gathered: the resampler works far faster
	// on large ones, and a file can wait.
	if (rate_hz != input_rate_) {
		// A block carries a single rate, so what was gathered at the old one must leave first.
		PostInput();
		input_rate_ = rate_hz;
	}
	input_.insert(input_.end(), stereo, stereo + frames * 2);
	if (input_.size() >= InputBlockFrames * 2) {
		PostInput();
	}
}

void WavWriter::PostInput()
{
	if (input_.empty()) {
		return;
	}
	if (worker_) {
		// The job owns its block and rate, so the caller can go on filling `input_` meanwhile.
		worker_->Post([this, block = std::move(input_), rate = input_rate_] { Resample(block, rate); });
		input_.clear();
		input_.reserve(InputBlockFrames * 2);
	} else {
		Resample(input_, input_rate_);
		input_.clear();
	}
}

void WavWriter::Resample(const std::vector<std::int16_t>& block, double rate)
{
	resampled_.clear();
	resampler_.Process(block.data(), block.size() / 2, rate, resampled_);
	WriteResampled();
}

void WavWriter::EndResampling()
{
	resampled_.clear();
	resampler_.Flush(resampled_);
	WriteResampled();
}

void WavWriter::Finish()
{
	if (finished_) {
		return;
	}
	finished_ = true;
	// The last partial block has to be resampled before the flush that ends the stream.
	PostInput();
	if (worker_) {
		worker_->Post([this] { EndResampling(); });
		worker_->Drain();
	} else {
		EndResampling();
	}
	if (!file_.in_place()) {
		// The count is 64-bit and may pass what the field holds, so it is capped.
		const auto header = Header(static_cast<std::uint32_t>(std::min(data_bytes_, MaxDataBytes)));
		file_.WriteAt(0, header.data(), header.size());
	}
	file_.Commit();
}

void WavWriter::WriteResampled()
{
	// Little-endian 16-bit samples: on such a host, as they are in memory.
	const std::size_t bytes = resampled_.size() * 2;
	if constexpr (std::endian::native == std::endian::little) {
		file_.Write(resampled_.data(), bytes);
	} else {
		bytes_.resize(bytes);
		char* p = bytes_.data();
		for (const std::int16_t s : resampled_) {
			Put16(p, static_cast<std::uint16_t>(s));
		}
		file_.Write(bytes_.data(), bytes);
	}
	data_bytes_ += bytes;
}

} // namespace host
