// Compiles the text score and the synthesised instruments into a 4-channel "M.K." module
// (31-sample layout, big-endian numbers).
//
// Usage: module_compiler SCORE OUTPUT.mod

#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "image_io.h"
#include "score.h"
#include "synth.h"

namespace {

// Writes the high byte first and drops anything above 16 bits, so callers must keep values up to
// 65535.
void Put16(std::vector<std::uint8_t>& out, std::size_t value)
{
	out.push_back(static_cast<std::uint8_t>(value >> 8));
	out.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

// Writes exactly `size` bytes, cutting long text and padding short text with zeros, so that the
// fields after it keep their offsets.
void PutText(std::vector<std::uint8_t>& out, const std::string& text, std::size_t size)
{
	for (std::size_t i = 0; i < size; ++i)
		out.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}

// The layout is positional: title, 31 sample headers, orders, tag, patterns, then sample data.
// Instruments are kept until the end because their headers come long before their data.
std::vector<std::uint8_t> Compile(const datagen::Score& score)
{
	std::vector<std::uint8_t> out;
	PutText(out, score.title, 20);
	std::vector<datagen::Instrument> instruments(31);
	for (int slot = 1; slot <= 31; ++slot) {
		const auto it = score.samples.find(slot);
		if (it == score.samples.end()) {
			// An unused slot still takes a full header: 22 + 2 + 1 + 1 + 2 + 2 = 30 bytes.
			PutText(out, "", 30);
			continue;
		}
		datagen::Instrument& inst = instruments[static_cast<std::size_t>(slot - 1)];
		inst = datagen::Synthesise(it->second.kind);
		if (inst.data.empty())
			throw std::runtime_error("unknown instrument kind " + it->second.kind);
		// Lengths are stored in two-byte words, and 131072 / 2 = 65536 would no longer fit 16
		// bits.
		if (inst.data.size() >= 131072)
			throw std::runtime_error("instrument too long: " + it->second.kind);
		PutText(out, it->second.name, 22);
		Put16(out, inst.data.size() / 2);
		// Keeps the low four bits, so a finetune of -1 is stored as 15.
		out.push_back(static_cast<std::uint8_t>(it->second.finetune & 15));
		out.push_back(static_cast<std::uint8_t>(it->second.volume));
		Put16(out, inst.loopStart / 2);
		// A loop length of one word is the format's way of saying that the sample does not loop.
		Put16(out, inst.loopLength == 0 ? 1 : inst.loopLength / 2);
	}
	out.push_back(static_cast<std::uint8_t>(score.order.size()));
	out.push_back(static_cast<std::uint8_t>(score.restart));
	for (std::size_t i = 0; i < 128; ++i)
		out.push_back(i < score.order.size() ? static_cast<std::uint8_t>(score.order[i]) : 0);
	PutText(out, "M.K.", 4);
	for (const auto& pattern : score.patterns) {
		for (int row = 0; row < 64; ++row) {
			for (int ch = 0; ch < 4; ++ch) {
				const datagen::Cell& c = pattern[static_cast<std::size_t>(ch)][static_cast<std::size_t>(row)];
				// The sample number is split over bytes 0 and 2, around the 12-bit period. Sample
				// 17, period 428, effect 12, parameter 64 gives 11 AC 1C 40 in hex.
				out.push_back(static_cast<std::uint8_t>((c.sample & 0xF0) | (c.period >> 8)));
				out.push_back(static_cast<std::uint8_t>(c.period & 0xFF));
				out.push_back(static_cast<std::uint8_t>(((c.sample & 15) << 4) | c.effect));
				out.push_back(static_cast<std::uint8_t>(c.param));
			}
		}
	}
	for (const auto& inst : instruments) {
		for (std::int8_t b : inst.data)
			out.push_back(static_cast<std::uint8_t>(b));
	}
	return out;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc != 3) {
		std::cerr << "usage: module_compiler SCORE OUTPUT.mod\n";
		return 2;
	}
	std::ifstream in(argv[1]);
	if (!in) {
		std::cerr << "module_compiler: cannot read " << argv[1] << "\n";
		return 1;
	}
	std::stringstream text;
	text << in.rdbuf();
	try {
		const datagen::Score score = datagen::ParseScore(text.str());
		// The order table has 128 fixed places, so a longer list is refused before anything is
		// compiled.
		if (score.patterns.size() > 36 || score.order.size() > 128)
			throw std::runtime_error("too many patterns or orders");
		return datagen::WriteFile(argv[2], Compile(score)) ? 0 : 1;
	} catch (const std::exception& e) {
		std::cerr << "module_compiler: " << e.what() << "\n";
		return 1;
	}
}
