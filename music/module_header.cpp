/*
 * Decides from a file's first bytes whether it is a module, before anything is loaded.
 * CheckModuleHeader picks the layout through MatchSignature, then refuses a bad song length or
 * order. Only a head without a known tag must also pass RecordFault and hold all its patterns. A
 * refusal leaves through NotAModule with its reason; a head that passes gets the byte count that
 * Short compares with the file's size.
 */
#include "music/module_header.h"

#include "music/player.h"

#include <algorithm>
#include <cstring>

namespace music {
namespace {

constexpr int MaxOrderPattern = 127;
constexpr std::uint8_t MaxVolume = 64;
constexpr std::uint8_t MaxFinetuneByte = 15;
// A loop this short (or none) marks a sample that does not loop.
constexpr std::uint32_t NoLoopBytes = 2;

// Starts from a fresh result, so a refused file shows the default channel count even when a tag
// had matched.
ModuleHeaderCheck NotAModule(std::string why)
{
	ModuleHeaderCheck check;
	check.why = std::move(why);
	return check;
}

// The first implausible record of a 15-sample head, if any.
std::string RecordFault(const std::uint8_t* record, int number)
{
	const std::string sample = "sample " + std::to_string(number);
	const std::uint32_t bytes = std::uint32_t{BigEndian16(record + 22)} * 2;
	if (record[25] > MaxVolume) {
		return sample + " has volume " + std::to_string(record[25]) + ", above 64";
	}
	if (record[24] > MaxFinetuneByte) {
		return sample + " has finetune byte " + std::to_string(record[24]) + ", above 15";
	}
	// Both are taken as bytes, as LoadSample does for this layout. In a sample of 120 bytes, start
	// 100 and length 50 end at 150 and are refused; length 2 passes at any start.
	const std::uint32_t loop_start = BigEndian16(record + 26);
	const std::uint32_t loop_length = BigEndian16(record + 28);
	if (loop_length > NoLoopBytes && loop_start + loop_length > bytes) {
		return sample + "'s loop ends at byte " + std::to_string(loop_start + loop_length) + " of its " +
		       std::to_string(bytes);
	}
	return {};
}

} // namespace

const Signature* MatchSignature(const std::uint8_t* tag)
{
	for (const Signature& signature : SignatureTable) {
		if (std::memcmp(tag, signature.tag, sizeof signature.tag) == 0) {
			return &signature;
		}
	}
	return nullptr;
}

ModuleHeaderCheck CheckModuleHeader(std::span<const std::uint8_t> head, std::uint64_t file_bytes)
{
	if (file_bytes == 0) {
		return NotAModule("it is empty");
	}
	if (head.size() < Layout15.headBytes) {
		return NotAModule("it has " + std::to_string(file_bytes) + " bytes, fewer than a module's header of " +
		                  std::to_string(Layout15.headBytes));
	}
	ModuleHeaderCheck check;
	ModuleLayout layout = Layout15;
	// The tag fills bytes 1080 to 1083, so a head under 1084 bytes is judged as the 15-sample
	// layout.
	if (const Signature* signature = head.size() >= Layout31.headBytes ? MatchSignature(&head[TagOffset]) : nullptr) {
		layout = Layout31;
		check.has31Samples = true;
		check.channelCount = signature->channelCount;
	}

	const std::uint8_t song_length = head[layout.songLength];
	if (song_length == 0 || song_length > OrderCount) {
		return NotAModule("song length " + std::to_string(song_length) + ", not 1 to 128");
	}
	const std::span<const std::uint8_t> orders = head.subspan(layout.songLength + 2, OrderCount);
	// Entries past the song length count too, because ParseModule sizes pattern memory by the same
	// maximum.
	const auto highest = std::max_element(orders.begin(), orders.end());
	if (*highest > MaxOrderPattern) {
		return NotAModule("order " + std::to_string(highest - orders.begin()) + " is pattern " +
		                  std::to_string(*highest) + ", not below 128");
	}
	if (!check.has31Samples) {
		for (int s = 0; s < layout.samples; ++s) {
			const std::string fault = RecordFault(&head[layout.records + s * SampleRecordBytes], s + 1);
			if (!fault.empty()) {
				return NotAModule(fault);
			}
		}
	}

	check.patternCount = *highest + 1;
	// With four channels a pattern takes 4 * 64 * 4 = 1024 bytes, so highest order 9 without a tag
	// gives 600 + 10 * 1024 = 10840.
	const std::uint64_t patterns_end =
	    layout.headBytes + std::uint64_t(check.patternCount) * check.channelCount * RowsPerPattern * 4;
	if (!check.has31Samples && file_bytes < patterns_end) {
		return NotAModule("its orders reach pattern " + std::to_string(*highest) + ", which ends at byte " +
		                  std::to_string(patterns_end) + ", but it has " + std::to_string(file_bytes) + " bytes");
	}
	check.promisedBytes = patterns_end;
	// Lengths are stored in units of 2 bytes. Samples too small to play count as well, since
	// LoadSample skips their bytes in the file.
	for (int s = 0; s < layout.samples; ++s) {
		check.promisedBytes += std::uint32_t{BigEndian16(&head[layout.records + s * SampleRecordBytes + 22])} * 2;
	}
	check.module = true;
	return check;
}

} // namespace music
