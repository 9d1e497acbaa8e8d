/*
 * Builds tracker module files in memory from chained calls and writes them to disk. The setters
 * only record the song, sample records and cells; Bytes lays out the image from that state on each
 * call: head, patterns, then sample data in record order. Song clears all the orders, so it must
 * come before Order, and the orders in turn decide how many patterns the image has. RampByte is
 * public so that a test can compute the bytes it expects.
 */
#pragma once

// Tracker modules built in the test: a header, patterns of cells and sample
// data, written to a file the emulated DOS opens.

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace music_test {

struct FixtureSample {
	std::uint16_t words = 0; // length word of the record
	std::uint8_t finetune = 0;
	std::uint8_t volume = 64;
	std::uint16_t loop_start = 0;  // as stored: words (31-sample layout) or bytes
	std::uint16_t loop_length = 1; // likewise
	// The data in the file; empty means words x 2 bytes of a ramp 1, 2, 3 ...
	std::vector<std::int8_t> data;
	// Bytes goes by this flag and not by whether data is empty, so a record can promise words
	// while the file holds no data for them.
	bool data_given = false;
};

struct Cell {
	int sample = 0;
	int period = 0;
	int effect = 0;
	int param = 0;
};

class FixtureModule {
public:
	// tag "" or anything but the five tags gives the 15-sample layout.
	explicit FixtureModule(std::string tag = "M.K.", int channels = 4) : tag_(std::move(tag)), channels_(channels)
	{
		orders_.fill(0);
	}

	bool has31() const
	{
		return tag_ == "M.K." || tag_ == "FLT4" || tag_ == "6CHN" || tag_ == "8CHN" || tag_ == "OCTA";
	}

	FixtureModule& Song(std::uint8_t length, std::uint8_t restart, std::vector<std::uint8_t> orders)
	{
		song_length_ = length;
		restart_ = restart;
		orders_.fill(0);
		for (std::size_t i = 0; i < orders.size() && i < orders_.size(); ++i) {
			orders_[i] = orders[i];
		}
		return *this;
	}
	FixtureModule& Order(int position, std::uint8_t pattern)
	{
		orders_[static_cast<std::size_t>(position)] = pattern;
		return *this;
	}
	// Sample number n (1..31), records before it stay empty.
	FixtureModule& Sample(int number, FixtureSample sample)
	{
		if (samples_.size() < static_cast<std::size_t>(number)) {
			samples_.resize(static_cast<std::size_t>(number));
		}
		samples_[static_cast<std::size_t>(number - 1)] = std::move(sample);
		return *this;
	}
	// Cells are written in call order, so a later one for the same place wins. The pattern must
	// not be above the highest order entry, since Bytes sizes the pattern area from the orders.
	FixtureModule& Put(int pattern, int row, int channel, Cell cell)
	{
		cells_.push_back({pattern, row, channel, cell});
		return *this;
	}

	// Entries behind the song length count too: orders 0, 1, 2 with a 5 at position 100 give 6
	// patterns. All zeros still give one.
	int PatternCount() const
	{
		int highest = 0;
		for (const std::uint8_t o : orders_) {
			highest = std::max<int>(highest, o);
		}
		return highest + 1;
	}

	std::vector<std::uint8_t> Bytes() const
	{
		const bool l31 = has31();
		const int records = l31 ? 31 : 15;
		// Title 20, records of 30, length and restart, 128 orders and, with 31 samples, the 4-byte
		// tag: 20 + 930 + 2 + 128 + 4 = 1084, or 20 + 450 + 2 + 128 = 600.
		std::vector<std::uint8_t> out(l31 ? 1084 : 600, 0);
		std::memcpy(out.data(), "fixture", 7);
		for (int s = 0; s < records && s < static_cast<int>(samples_.size()); ++s) {
			const FixtureSample& sample = samples_[static_cast<std::size_t>(s)];
			std::uint8_t* record = &out[20 + 30 * static_cast<std::size_t>(s)];
			Put16(record + 22, sample.words);
			record[24] = sample.finetune;
			record[25] = sample.volume;
			Put16(record + 26, sample.loop_start);
			Put16(record + 28, sample.loop_length);
		}
		const std::size_t song = l31 ? 950 : 470;
		out[song] = song_length_;
		out[song + 1] = restart_;
		std::memcpy(&out[song + 2], orders_.data(), orders_.size());
		if (l31) {
			std::memcpy(&out[1080], tag_.data(), std::min<std::size_t>(4, tag_.size()));
		}
		const std::size_t patterns_at = out.size();
		const std::size_t pattern_bytes = static_cast<std::size_t>(channels_) * 256;
		out.resize(patterns_at + static_cast<std::size_t>(PatternCount()) * pattern_bytes, 0);
		for (const Placed& p : cells_) {
			std::uint8_t* at = &out[patterns_at + static_cast<std::size_t>(p.pattern) * pattern_bytes +
			                        static_cast<std::size_t>(p.row * channels_ + p.channel) * 4];
			// The sample number is split: its high nibble shares byte 0 with the top 4 bits of the
			// period, its low nibble shares byte 2 with the effect. Sample 1, period 428 (0x1AC),
			// effect 0xC, param 0x20 gives 01 AC 1C 20.
			at[0] = static_cast<std::uint8_t>((p.cell.sample & 0xF0) | ((p.cell.period >> 8) & 0x0F));
			at[1] = static_cast<std::uint8_t>(p.cell.period);
			at[2] = static_cast<std::uint8_t>(((p.cell.sample & 0x0F) << 4) | (p.cell.effect & 0x0F));
			at[3] = static_cast<std::uint8_t>(p.cell.param);
		}
		for (int s = 0; s < records && s < static_cast<int>(samples_.size()); ++s) {
			const FixtureSample& sample = samples_[static_cast<std::size_t>(s)];
			if (sample.data_given) {
				for (const std::int8_t b : sample.data) {
					out.push_back(static_cast<std::uint8_t>(b));
				}
			} else {
				const std::size_t bytes = std::size_t{sample.words} * 2;
				for (std::size_t i = 0; i < bytes; ++i) {
					out.push_back(static_cast<std::uint8_t>(RampByte(s + 1, i)));
				}
			}
		}
		return out;
	}

	// The default data of sample `number` at byte i.
	static std::int8_t RampByte(int number, std::size_t i)
	{
		// Values run from -125 to 125 and repeat after 251 bytes. The number shifts the start by
		// 13, so data taken from the wrong sample shows: sample 1 begins at -111, sample 2 at -98.
		return static_cast<std::int8_t>((i * 7 + static_cast<std::size_t>(number) * 13 + 1) % 251 - 125);
	}

	void Write(const std::filesystem::path& path, std::size_t truncate_to = SIZE_MAX) const
	{
		std::vector<std::uint8_t> bytes = Bytes();
		if (truncate_to < bytes.size()) {
			bytes.resize(truncate_to);
		}
		std::ofstream out(path, std::ios::binary);
		out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	}

private:
	// Words are stored high byte first, whatever the host's byte order.
	static void Put16(std::uint8_t* at, std::uint16_t value)
	{
		at[0] = static_cast<std::uint8_t>(value >> 8);
		at[1] = static_cast<std::uint8_t>(value);
	}

	struct Placed {
		int pattern;
		int row;
		int channel;
		Cell cell;
	};

	std::string tag_;
	int channels_;
	std::uint8_t song_length_ = 1;
	std::uint8_t restart_ = 0;
	std::array<std::uint8_t, 128> orders_{};
	std::vector<FixtureSample> samples_;
	std::vector<Placed> cells_;
};

// A sample of `words` words of default ramp data.
inline FixtureSample Plain(std::uint16_t words, std::uint8_t volume = 64)
{
	FixtureSample s;
	s.words = words;
	s.volume = volume;
	return s;
}

// A sample with its data given byte by byte (an even count).
inline FixtureSample WithData(std::vector<std::int8_t> data, std::uint8_t volume = 64)
{
	FixtureSample s;
	s.words = static_cast<std::uint16_t>(data.size() / 2);
	s.volume = volume;
	s.data = std::move(data);
	s.data_given = true;
	return s;
}

} // namespace music_test
