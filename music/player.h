#pragma once

#include "music/channel_record.h"
#include "music/gus_registers.h"
#include "platform/machine.h"

#include <array>
#include <cstdint>
#include <span>

namespace music {

// LoadModule's error codes.
inline constexpr std::uint8_t LoadOk = 0;
inline constexpr std::uint8_t LoadOpenFailed = 1;
inline constexpr std::uint8_t LoadNoMemory = 3;

inline constexpr int MaxChannels = 8;
inline constexpr int SampleCount = 31;
inline constexpr int OrderCount = 128;
inline constexpr int RowsPerPattern = 64;
inline constexpr int PeriodCount = 909;
// Every 55th timer interrupt goes on to the system's handler: 1000.15 / 55
// keeps its 18.2 per second.
inline constexpr std::uint16_t ChainInterval = 55;

// Where a sample lies on the card and how it loops.
struct SampleInfo {
	std::uint32_t dramStart = 0;    // card address of the first byte (0 for an empty sample)
	std::uint16_t length = 0;       // bytes; 0 = empty
	std::uint8_t defaultVolume = 0; // as stored in the file
	std::uint8_t finetune = 0;      // 0..15
	std::uint16_t loopStart = 0;    // bytes
	std::uint16_t loopLength = 0;   // bytes
};

// The tempo's fixed-point step of TickAccumulator for r ticks per second:
// floor(r x 2^32 / 1000), formed as two 16-bit divisions.
std::uint32_t TickIncrementFor(std::uint32_t ticks_per_second);

// The tracker module player for the card at 220h. The show calls its
// entry points in this order: PlayerInit, PlayerDefaults, LoadModule,
// PlayerStart, and at the end PlayerStop, FreeModule. From PlayerStart on,
// PlayerInterrupt runs on every timer interrupt and plays the song.
//
// The work is split by job: module_loader.cpp (file, pattern memory, card
// upload), player_setup.cpp (tables, card reset, timer), sequencer.cpp
// (interrupt, ticks, rows, cells), effects.cpp (the per-effect handlers) and
// voice_programming.cpp (the card's voices from the channel records).
class Player {
public:
	explicit Player(platform::Machine& pc) : pc_(pc), gus_(pc) {}

	// Set-up, timer and shutdown.
	void PlayerInit();
	void PlayerDefaults();
	void PlayerStart();
	void PlayerStop();

	// Module loader. LoadModule takes a DOS file name and returns LoadOk or
	// the error code, which also stays in LoadError.
	std::uint8_t LoadModule(const char* file_name);
	void FreeModule();

	// The timer interrupt handler that PlayerStart installs.
	void PlayerInterrupt();

	// Read-only views for front ends and tests; the player itself never reads
	// them.
	struct SongPosition {
		std::uint16_t orderPosition; // the order position being played
		std::uint8_t pattern;
		std::uint16_t row;         // the row read last
		std::uint16_t tick;        // ticks since that row was read (0: the row's own tick)
		std::uint64_t rowsPlayed;  // rows read since PlayerStart
		std::uint64_t ticksPlayed; // ticks since PlayerStart
	};
	SongPosition position() const { return position_; }
	std::uint16_t channelCount() const { return ChannelCount; }
	std::uint16_t masterVolume() const { return MasterVolume; }
	bool has31Samples() const { return Has31Samples != 0; }
	std::uint8_t songLength() const { return SongLength; }
	std::uint8_t order(int position) const { return OrderTable[static_cast<std::size_t>(position)]; }
	std::uint16_t patternCount() const { return pattern_count_; }
	std::uint8_t loadError() const { return static_cast<std::uint8_t>(LoadError); }
	// Whether the file ended before the data its header promises.
	bool fileShort() const { return file_short_; }
	std::uint32_t dramNext() const { return DramNext; }
	const SampleInfo& sample(int number) const { return SampleTable[static_cast<std::size_t>(number - 1)]; }
	const ChannelRecord& channel(int c) const { return Channels[static_cast<std::size_t>(c)]; }
	std::uint16_t freqTable(int period) const { return FreqTable[static_cast<std::size_t>(period)]; }
	std::uint16_t speed() const { return Speed; }
	std::uint32_t tickIncrement() const { return TickIncrement; }
	std::uint16_t patternSegment() const { return PatternMemory; }
	// The card volume the voice update gives a channel volume 0..63.
	std::uint16_t CardVolume(std::uint16_t volume) const;

private:
	// module_loader.cpp
	bool ParseModule();
	void ReadPatterns(std::uint32_t bytes);
	void LoadSample(SampleInfo& info, const std::uint8_t* record);
	void UploadSample(const SampleInfo& info);
	void PanSetUp();
	bool DosOpen(const char* file_name);
	std::uint16_t DosRead(std::uint32_t count, std::uint8_t* destination);
	void DosSkip(std::uint32_t count);
	void DosRewind();
	void DosClose();
	bool DosAllocate(std::uint16_t paragraphs, std::uint16_t& segment);
	void DosFree(std::uint16_t segment);

	// player_setup.cpp
	void BuildFreqTable();
	void ResetCard();

	// sequencer.cpp
	void Tick();
	void RowTick();
	void EffectTick();
	void StartNextPattern();
	void CellSteps(ChannelRecord& channel, const std::uint8_t* cell);

	// effects.cpp
	void TickZeroEffect(ChannelRecord& channel);
	void LaterTickEffect(ChannelRecord& channel);
	void ArpeggioSetUp(ChannelRecord& channel);
	void VibratoMemory(ChannelRecord& channel);
	void SampleOffset(ChannelRecord& channel);
	void PatternBreak(const ChannelRecord& channel);
	void SpeedOrTempo(const ChannelRecord& channel);
	void SlideUp(ChannelRecord& channel);
	void SlideDown(ChannelRecord& channel);
	void SlideToTarget(ChannelRecord& channel, std::uint8_t speed);
	void Vibrato(ChannelRecord& channel, int speed, int depth);

	// voice_programming.cpp
	void RampDownPhase();
	void VoiceUpdatePhase();
	void PositionVoice(ChannelRecord& channel);
	void VolumeRamp(std::uint16_t from, std::uint16_t to);
	void RampTowards(std::uint16_t from, std::uint16_t to);
	void WriteCardAddress(std::uint8_t high_index, const ChannelRecord& channel, std::uint16_t offset);

	platform::Machine& pc_;
	GusPorts gus_;

	// Module data.
	std::array<std::uint8_t, 1084> ModuleHeader{};
	std::uint8_t Has31Samples = 0;
	std::uint16_t ChannelCount = 4;
	std::uint16_t MasterVolume = 64;
	std::uint8_t SongLength = 0;
	std::uint8_t RestartPosition = 0;
	std::array<std::uint8_t, OrderCount> OrderTable{};
	std::uint16_t PatternMemory = 0; // DOS segment, 0 while none is allocated
	std::uint16_t StagingBuffer = 0; // DOS segment, only during the load
	std::array<SampleInfo, SampleCount> SampleTable{};
	std::uint32_t DramNext = 0;
	std::uint16_t LoadError = 0;
	std::uint16_t ModuleHandle = 0;
	std::uint16_t pattern_count_ = 0;
	std::uint32_t pattern_bytes_loaded_ = 0; // of PatternMemory that holds file data
	bool file_short_ = false;

	// Tables.
	std::array<std::uint16_t, PeriodCount> FreqTable{};

	// Song position.
	std::uint16_t Row = 0;
	std::uint16_t OrderPosition = 0;
	std::uint16_t Speed = 0;
	std::uint16_t SpeedCounter = 0;
	std::uint16_t BreakRow = 0;
	std::uint32_t RowPointer = 0; // byte offset into PatternMemory

	// Timer.
	std::uint32_t TickAccumulator = 0;
	std::uint32_t TickIncrement = 0;
	std::uint16_t PhaseCounter = 0;
	std::uint16_t ChainCounter = 0;
	platform::InterruptVector OldTimerVector;

	std::array<ChannelRecord, MaxChannels> Channels{};

	SongPosition position_{};
};

} // namespace music
