// The card's voices from the channel records, in two phases one interrupt
// apart: ramp the voices about to move down to silence, then place them,
// set every voice's volume and frequency and start the new notes.

#include "music/player.h"
#include "music/player_tables.h"

namespace music {
namespace {

bool MovesThisTick(const ChannelRecord& channel)
{
	return channel.trigger == TriggerNote ||
	       (channel.trigger == TriggerSample && channel.sample != channel.prevSample) ||
	       (channel.trigger == TriggerIdle && channel.startOffset != 0);
}

} // namespace

std::uint16_t Player::CardVolume(std::uint16_t volume) const
{
	return VolumeTable[(volume * MasterVolume + 32) / 64];
}

void Player::VolumeRamp(std::uint16_t from, std::uint16_t to)
{
	gus_.Write8(gus::VolumeControl, RampStop);
	RampTowards(from, to);
}

// The ramp limits and direction from card volume `from` to `to`: the card
// moves the current volume toward the limit in that direction.
void Player::RampTowards(std::uint16_t from, std::uint16_t to)
{
	if (from >= to) {
		gus_.Write8(gus::VolumeRampStart, platform::gf1::HighByte(to));
		gus_.Write8(gus::VolumeRampEnd, platform::gf1::HighByte(from));
		gus_.Write8(gus::VolumeControl, RampDown);
	} else {
		gus_.Write8(gus::VolumeRampStart, platform::gf1::HighByte(from));
		gus_.Write8(gus::VolumeRampEnd, platform::gf1::HighByte(to));
		gus_.Write8(gus::VolumeControl, RampUp);
	}
}

void Player::WriteCardAddress(std::uint8_t high_index, const ChannelRecord& channel, std::uint16_t offset)
{
	gus_.WriteAddress(high_index, static_cast<std::uint8_t>(high_index + 1), channel.dramStart + offset);
}

void Player::RampDownPhase()
{
	for (std::uint16_t c = 0; c < ChannelCount; ++c) {
		ChannelRecord& channel = Channels[c];
		if (!MovesThisTick(channel)) {
			continue;
		}
		gus_.SelectVoice(static_cast<std::uint8_t>(c));
		const std::uint16_t from = CardVolume(channel.prevVolume);
		channel.prevVolume = 0;
		VolumeRamp(from, SilenceValue);
	}
}

void Player::VoiceUpdatePhase()
{
	PhaseCounter = 1;
	for (std::uint16_t c = 0; c < ChannelCount; ++c) {
		ChannelRecord& channel = Channels[c];
		gus_.SelectVoice(static_cast<std::uint8_t>(c));
		PositionVoice(channel);

		const std::uint16_t from = CardVolume(channel.prevVolume);
		const std::uint16_t to = CardVolume(channel.volume);
		gus_.Write8(gus::VolumeControl, RampStop);
		if (platform::gf1::HighByte(from) == platform::gf1::HighByte(to)) {
			gus_.Write16(gus::CurrentVolume, to);
		} else {
			RampTowards(from, to);
		}
		gus_.Write16(gus::FrequencyControl, channel.freqValue);
		PhaseCounter = static_cast<std::uint16_t>(PhaseCounter * 2);
	}
	for (std::uint16_t c = 0; c < ChannelCount; ++c) {
		ChannelRecord& channel = Channels[c];
		if (channel.trigger == TriggerNote) {
			gus_.SelectVoice(static_cast<std::uint8_t>(c));
			gus_.Write8(gus::VoiceControl, static_cast<std::uint8_t>(channel.voiceMode));
			gus_.GusDelay();
		}
		channel.trigger = TriggerIdle;
		channel.startOffset = 0;
	}
}

// Where the selected voice plays from, by the channel's trigger.
void Player::PositionVoice(ChannelRecord& channel)
{
	if (channel.trigger == TriggerNote) {
		gus_.Write8(gus::VoiceControl, VoiceStop);
		gus_.GusDelay();
		WriteCardAddress(gus::CurrentLocationHigh, channel, channel.startOffset);
		gus_.GusDelay();
		if (channel.sample != channel.prevSample) {
			WriteCardAddress(gus::EndLocationHigh, channel, channel.sampleEnd);
			WriteCardAddress(gus::StartLocationHigh, channel, channel.loopStart);
			gus_.Write8(gus::VoiceControl, VoiceStop);
		}
	} else if (channel.trigger == TriggerSample) {
		if (channel.sample == channel.prevSample) {
			return;
		}
		// The new sample goes on at the distance the voice had got into the
		// old one. Without an old sample there is no distance: it starts at 0.
		std::uint16_t rel = 0;
		if (channel.prevSample != 0) {
			const std::uint16_t position = gus_.ReadCurrentLocation();
			const auto old_start = static_cast<std::uint16_t>(SampleTable[channel.prevSample - 1].dramStart);
			rel = static_cast<std::uint16_t>(position - old_start);
		}
		if (rel >= channel.sampleEnd) {
			rel = channel.sampleEnd != 0 ? static_cast<std::uint16_t>(channel.sampleEnd - 1) : 0;
		}
		if (channel.startOffset == 0) {
			channel.startOffset = rel;
		}
		WriteCardAddress(gus::CurrentLocationHigh, channel, channel.startOffset);
		gus_.GusDelay();
		WriteCardAddress(gus::EndLocationHigh, channel, channel.sampleEnd);
		WriteCardAddress(gus::StartLocationHigh, channel, channel.loopStart);
		gus_.Write8(gus::VoiceControl, static_cast<std::uint8_t>(channel.voiceMode));
		gus_.GusDelay();
	} else if (channel.startOffset != 0) {
		WriteCardAddress(gus::CurrentLocationHigh, channel, channel.startOffset);
		gus_.GusDelay();
	}
}

} // namespace music
