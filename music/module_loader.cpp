// The module loader: song structure into main memory, samples into the
// card's DRAM.

#include "music/module_header.h"
#include "music/player.h"
#include "music/player_tables.h"

#include <algorithm>

namespace music {
namespace {

constexpr std::uint32_t CardMemoryBytes = 1u << 20;
constexpr std::uint16_t StagingParagraphs = 4096; // 65,536 bytes
// The longest sample the 16-bit byte counts hold, with the repeated last
// byte behind it still inside a 16-bit offset.
constexpr std::uint32_t LongestSample = 65534;
constexpr std::uint16_t MaxReadCount = 65535;

} // namespace

std::uint8_t Player::LoadModule(const char* file_name)
{
	if (!DosOpen(file_name)) {
		return static_cast<std::uint8_t>(LoadError);
	}
	const bool loaded = ParseModule();
	// Closed on the failure path too, so no handle is left open.
	DosClose();
	return loaded ? LoadOk : static_cast<std::uint8_t>(LoadError);
}

bool Player::ParseModule()
{
	MasterVolume = 64;
	ChannelCount = 4;
	DosRead(Layout31.headBytes, ModuleHeader.data());

	ModuleLayout layout = Layout15;
	if (const Signature* signature = MatchSignature(&ModuleHeader[TagOffset])) {
		ChannelCount = signature->channelCount;
		MasterVolume = signature->masterVolume;
		layout = Layout31;
		Has31Samples = 1;
	} else {
		DosRewind();
		file_short_ = false;
		DosRead(Layout15.headBytes, ModuleHeader.data());
		Has31Samples = 0;
	}

	// The order table has 128 entries: a longer song plays those.
	SongLength = std::min<std::uint8_t>(ModuleHeader[layout.songLength], OrderCount);
	RestartPosition = ModuleHeader[layout.songLength + 1];
	std::copy_n(&ModuleHeader[layout.songLength + 2], OrderCount, OrderTable.begin());

	pattern_count_ = static_cast<std::uint16_t>(*std::max_element(OrderTable.begin(), OrderTable.end()) + 1);
	const std::uint32_t pattern_bytes = std::uint32_t{pattern_count_} * ChannelCount * 256;
	if (!DosAllocate(static_cast<std::uint16_t>(pattern_bytes / 16), PatternMemory)) {
		LoadError = LoadNoMemory;
		PanSetUp();
		return false;
	}
	ReadPatterns(pattern_bytes);

	if (!DosAllocate(StagingParagraphs, StagingBuffer)) {
		LoadError = LoadNoMemory;
		PanSetUp();
		return false;
	}
	for (int s = 0; s < layout.samples; ++s) {
		LoadSample(SampleTable[static_cast<std::size_t>(s)], &ModuleHeader[layout.records + s * SampleRecordBytes]);
	}
	DosFree(StagingBuffer);
	StagingBuffer = 0;
	LoadError = LoadOk;
	PanSetUp();
	return true;
}

void Player::ReadPatterns(std::uint32_t bytes)
{
	std::uint8_t* memory = pc_.Memory(PatternMemory).data();
	std::uint32_t done = 0;
	// Each whole 64 KiB as one read of 65,535 bytes and one of 1 byte.
	while (bytes - done >= 65536) {
		DosRead(MaxReadCount, memory + done);
		DosRead(1, memory + done + MaxReadCount);
		done += 65536;
	}
	DosRead(bytes - done, memory + done);
	pattern_bytes_loaded_ = bytes;
}

void Player::LoadSample(SampleInfo& info, const std::uint8_t* record)
{
	const std::uint32_t bytes = std::uint32_t{BigEndian16(record + 22)} * 2;
	if (bytes > 4) {
		// A sample beyond the 16-bit counts keeps its first 65,534 bytes; one
		// that does not fit in the card's memory stays empty rather than
		// wrapping over earlier samples. The file goes on behind its data.
		const std::uint32_t kept = std::min(bytes, LongestSample);
		if (DramNext + kept + 1 <= CardMemoryBytes) {
			info.length = static_cast<std::uint16_t>(kept);
			DosRead(kept, pc_.Memory(StagingBuffer).data());
			info.dramStart = DramNext;
			UploadSample(info);
			DramNext = info.dramStart + info.length + 1;
			DosSkip(bytes - kept);
		} else {
			DosSkip(bytes);
		}
	} else {
		DosSkip(bytes);
	}
	info.finetune = record[24] & 0x0F;
	info.defaultVolume = record[25];

	std::uint32_t loop_start = BigEndian16(record + 26);
	std::uint32_t loop_length = BigEndian16(record + 28);
	if (Has31Samples) {
		loop_start *= 2;
		loop_length *= 2;
	}
	if (loop_start >= info.length) {
		// Nothing of the sample lies behind the loop start: no loop.
		loop_start = 0;
		loop_length = 0;
	} else if (loop_start + loop_length > info.length) {
		loop_length = info.length - loop_start;
	}
	info.loopStart = static_cast<std::uint16_t>(loop_start);
	info.loopLength = static_cast<std::uint16_t>(loop_length);
}

void Player::UploadSample(const SampleInfo& info)
{
	const std::uint8_t* staging = pc_.Memory(StagingBuffer).data();
	for (std::uint32_t i = 0; i < info.length; ++i) {
		gus_.PokeDram(info.dramStart + i, staging[i]);
	}
	// The last byte once more behind the sample, for the card's
	// interpolation past the final position.
	gus_.PokeDram(info.dramStart + info.length, staging[info.length - 1]);
}

void Player::PanSetUp()
{
	const std::size_t row = ChannelCount == 8 ? 2 : ChannelCount == 6 ? 1 : 0;
	for (std::uint16_t v = 0; v < ChannelCount; ++v) {
		gus_.SelectVoice(static_cast<std::uint8_t>(v));
		gus_.Write8(gus::PanPosition, PanTable[row][v]);
	}
}

void Player::FreeModule()
{
	if (PatternMemory != 0) {
		DosFree(PatternMemory);
		PatternMemory = 0;
		pattern_bytes_loaded_ = 0;
	}
}

bool Player::DosOpen(const char* file_name)
{
	const platform::DosResult result = pc_.DosOpen(file_name, 0);
	if (result.carry) {
		LoadError = LoadOpenFailed;
		return false;
	}
	ModuleHandle = result.ax;
	return true;
}

std::uint16_t Player::DosRead(std::uint32_t count, std::uint8_t* destination)
{
	const platform::DosResult result = pc_.DosRead(ModuleHandle, destination, static_cast<std::uint16_t>(count));
	const std::uint16_t read = result.carry ? 0 : result.ax;
	file_short_ = file_short_ || read < count;
	// What a short file does not hold reads as silence, never as bytes an
	// earlier read left in the buffer.
	std::fill(destination + read, destination + count, std::uint8_t{0});
	return read;
}

void Player::DosSkip(std::uint32_t count)
{
	if (count != 0) {
		pc_.DosSeek(ModuleHandle, 1, static_cast<std::int32_t>(count));
	}
}

void Player::DosRewind()
{
	pc_.DosSeek(ModuleHandle, 0, 0);
}

void Player::DosClose()
{
	pc_.DosClose(ModuleHandle);
}

bool Player::DosAllocate(std::uint16_t paragraphs, std::uint16_t& segment)
{
	const platform::DosResult result = pc_.DosAllocate(paragraphs);
	if (result.carry) {
		return false;
	}
	segment = result.ax;
	return true;
}

void Player::DosFree(std::uint16_t segment)
{
	pc_.DosFree(segment);
}

} // namespace music
