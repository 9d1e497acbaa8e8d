#pragma once

#include <array>
#include <cstdint>

namespace platform::gf1 {

// The chip's volume law. A 12-bit volume v = (e << 8) | m scales a signed
// 16-bit sample s to ((s * (256 + m)) >> 9) >> (15 - e): a gain of
// (256 + m) / 512 * 2^(e - 15), about 0.0235 dB per step and 96 dB over the
// whole range. The two shifts are folded into one: s * Gain(v) >> 24 gives
// the same integer for every s, since nested floors of divisions by powers of
// two equal the floor of the division by their product.
inline constexpr int GainShift = 24;

constexpr std::int64_t Gain(std::uint32_t volume12)
{
	return static_cast<std::int64_t>(256 + (volume12 & 0xFF)) << ((volume12 >> 8) & 0x0F);
}

// The mixer scales in 32 bits: s * Gain(v) >> 24 equals
// s * (256 + m) >> (24 - e), and |s * (256 + m)| stays below 2^24. A factor
// of 0 is a muted side.
struct Scale {
	std::int16_t factor = 0; // 256..511, or 0
	int shift = GainShift;

	constexpr std::int32_t operator()(std::int32_t sample16) const { return (sample16 * factor) >> shift; }
};

constexpr Scale ScaleOf(std::uint32_t volume12)
{
	return Scale{static_cast<std::int16_t>(256 + (volume12 & 0xFF)),
	             GainShift - static_cast<int>((volume12 >> 8) & 0x0F)};
}

// The pan law, applied in the volume's log domain: a side plays at volume
// max(0, v - attenuation), the left side by index pan and the right side by
// index 15 - pan; index 15 mutes the side. The steps are in volume units
// (256 = 6.02 dB): pan 0 is left only, 15 right only, 7 gives the left side
// -5.3 dB and the right -6.0 dB, 8 the mirror image; the two gains add up to
// about one at every position.
inline constexpr int PanMuted = -1;
inline constexpr std::array<int, 16> PanAttenuation = {
    0, 32, 64, 96, 128, 144, 192, 224, 256, 336, 400, 480, 608, 736, 1024, PanMuted,
};

// Volume of one side for a voice at volume12 with attenuation index
// `side_index`; PanMuted for a muted side.
constexpr int SideVolume(std::uint32_t volume12, int side_index)
{
	const int attenuation = PanAttenuation[side_index & 0x0F];
	if (attenuation == PanMuted) {
		return PanMuted;
	}
	const int attenuated = static_cast<int>(volume12) - attenuation;
	return attenuated <= 0 ? 0 : attenuated;
}

// Gain of one side for a voice at volume12 with attenuation index `side_index`.
constexpr std::int64_t SideGain(std::uint32_t volume12, int side_index)
{
	const int volume = SideVolume(volume12, side_index);
	return volume == PanMuted ? 0 : Gain(static_cast<std::uint32_t>(volume));
}

// SideGain as a Scale.
constexpr Scale SideScale(std::uint32_t volume12, int side_index)
{
	const int volume = SideVolume(volume12, side_index);
	return volume == PanMuted ? Scale{} : ScaleOf(static_cast<std::uint32_t>(volume));
}

} // namespace platform::gf1
