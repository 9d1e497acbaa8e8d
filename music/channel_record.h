#pragma once

#include <array>
#include <cstdint>

namespace music {

// What the next voice update does with a channel's voice.
enum Trigger : std::uint16_t {
	TriggerIdle = 0,   // volume and frequency only
	TriggerSample = 1, // a sample number without a note: swap the sample under the running voice
	TriggerNote = 2,   // the note starts over
};

// Voice Control values that start a voice.
inline constexpr std::uint16_t VoiceModeOnce = 0;
inline constexpr std::uint16_t VoiceModeLooped = 8;

// The state of one module channel; channel c drives card voice c. The rows
// change it, the effects change it on the ticks between, and the voice
// programming turns it into register writes.
struct ChannelRecord {
	std::uint32_t dramStart = 0;               // card address of the channel's sample
	std::uint16_t freqValue = 0;               // Frequency Control value for the next voice update
	std::uint16_t volume = 0;                  // 0..63
	std::uint16_t prevVolume = 0;              // volume when the current tick began: the ramp starts there
	std::uint16_t finetune = 0;                // PeriodTable row 0..15
	std::uint16_t loopStart = 0;               // bytes
	std::uint16_t loopLength = 0;              // bytes
	std::uint16_t sampleEnd = 0;               // offset where a one-shot ends or a loop turns back
	std::uint16_t period = 0;                  // Amiga period
	std::uint8_t effect = 0;                   // 0..15 of the current row
	std::uint8_t param = 0;                    // its parameter; effect 0 with param 0 is no effect
	std::uint8_t vibratoPos = 0;               // vibrato phase, wrapping at 256; bit 7 gives the sign
	std::uint8_t vibratoDepth = 0;             // remembered depth 0..15
	std::uint8_t vibratoSpeed = 0;             // remembered speed x 16
	std::uint16_t portaTarget = 0;             // tone portamento's goal, and a delayed note's period
	std::uint8_t portaSpeed = 0;               // remembered tone portamento speed
	std::uint16_t tickInRow = 0;               // ticks since the row was read
	std::uint16_t sample = 0;                  // last sample number given, 1..31 (0: none yet)
	std::uint16_t prevSample = 0;              // the sample number given before it
	std::array<std::uint16_t, 3> arpPeriods{}; // base note, +x and +y semitones
	std::uint16_t arpStep = 0;                 // which arpPeriods entry the next later tick plays
	std::uint16_t trigger = TriggerIdle;
	std::uint16_t voiceMode = VoiceModeOnce;
	std::uint16_t startOffset = 0; // byte offset where a (re)positioned voice begins

	// The effect word: effect in the low byte, parameter in the high byte.
	std::uint16_t EffectWord() const { return static_cast<std::uint16_t>(effect | (param << 8)); }
};

} // namespace music
