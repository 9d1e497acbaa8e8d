#include "host/output/resampler.h"

#include <gtest/gtest.h>

#include <soxr.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace host {
namespace {

// Left: a square wave at full scale, whose filtered edges overshoot and
// saturate; right: a quieter sine, so a swap of the sides shows.
std::vector<std::int16_t> LoudStereo(std::size_t frames)
{
	std::vector<std::int16_t> stereo;
	for (std::size_t n = 0; n < frames; ++n) {
		stereo.push_back((n / 37) % 2 ? 32767 : -32768);
		stereo.push_back(static_cast<std::int16_t>(std::lround(9000 * std::sin(0.013 * static_cast<double>(n)))));
	}
	return stereo;
}

// What libsoxr makes of it with its own 16-bit input and output, at the
// file quality without dither.
std::vector<std::int16_t> LibraryOwnConversion(const std::vector<std::int16_t>& stereo, double rate)
{
	soxr_io_spec_t io = soxr_io_spec(SOXR_INT16_I, SOXR_INT16_I);
	io.flags |= SOXR_NO_DITHER;
	soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
	quality.precision = StereoResampler::GoodPrecisionBits;
	const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
	soxr_t state = soxr_create(rate, 48000, 2, nullptr, &io, &quality, &runtime);
	std::vector<std::int16_t> out(stereo.size() * 2 + 100000);
	std::size_t made = 0;
	std::size_t used = 0;
	soxr_process(state, stereo.data(), stereo.size() / 2, &used, out.data(), out.size() / 2, &made);
	std::size_t more = 0;
	soxr_process(state, nullptr, 0, nullptr, out.data() + made * 2, out.size() / 2 - made, &more);
	soxr_delete(state);
	out.resize((made + more) * 2);
	return out;
}

TEST(StereoResampler, GivesTheLibrarysOwnSixteenBitOutputSidesApartAndSaturated)
{
	for (const double rate : {617400.0 / 14, 617400.0 / 20, 617400.0 / 32}) {
		SCOPED_TRACE(rate);
		const std::vector<std::int16_t> in = LoudStereo(20011);
		StereoResampler resampler(48000, StereoResampler::Quality::Good);
		std::vector<std::int16_t> ours;
		// In uneven pieces, so the conversions' tails run too.
		for (std::size_t at = 0; at < in.size() / 2; at += 1001) {
			resampler.Process(in.data() + at * 2, std::min<std::size_t>(1001, in.size() / 2 - at), rate, ours);
		}
		resampler.Flush(ours);
		const std::vector<std::int16_t> library = LibraryOwnConversion(in, rate);
		ASSERT_GE(library.size(), ours.size());
		std::size_t saturated = 0;
		for (std::size_t i = 0; i < ours.size(); ++i) {
			ASSERT_EQ(ours[i], library[i]) << "sample " << i;
			saturated += ours[i] == 32767 || ours[i] == -32768;
		}
		EXPECT_GT(saturated, 100u);
	}
}

} // namespace
} // namespace host
