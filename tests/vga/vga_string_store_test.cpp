#include "tests/support/test_pc.h"
#include "tests/vga/vga_test_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace platform {
namespace {

using namespace vga_test;

// Two machines given the same write set-up; one takes every store a byte at
// a time, the other as string stores.
struct WriteSetup {
	const char* name;
	std::uint8_t mode;
	std::function<void(Pc&)> set;
};

void Misc(Pc& pc, std::uint8_t value)
{
	pc.Out8(vga::MiscOutputPort, value);
}

const WriteSetup Setups[] = {
    {"chain-4", 0x13, [](Pc&) {}},
    {"chain-4, planes 0 and 2", 0x13, [](Pc& pc) { Sequencer(pc, 0x02, 0x05); }},
    {"unchained", 0x13, [](Pc& pc) { SetUnchained(pc, true); }},
    {"unchained, planes 1 and 3", 0x13,
     [](Pc& pc) {
	     SetUnchained(pc, true);
	     Sequencer(pc, 0x02, 0x0A);
     }},
    {"unchained, no plane", 0x13,
     [](Pc& pc) {
	     SetUnchained(pc, true);
	     Sequencer(pc, 0x02, 0x00);
     }},
    {"odd/even text", 0x03, [](Pc&) {}},
    {"write mode 1", 0x13,
     [](Pc& pc) {
	     SetUnchained(pc, true);
	     Graphics(pc, 0x05, 0x41);
     }},
    {"write mode 2", 0x13,
     [](Pc& pc) {
	     SetUnchained(pc, true);
	     Graphics(pc, 0x05, 0x42);
     }},
    {"write mode 3", 0x13,
     [](Pc& pc) {
	     SetUnchained(pc, true);
	     Graphics(pc, 0x00, 0x05);
	     Graphics(pc, 0x05, 0x43);
     }},
    {"set/reset on an enabled plane", 0x13,
     [](Pc& pc) {
	     SetUnchained(pc, true);
	     Graphics(pc, 0x00, 0x04);
	     Graphics(pc, 0x01, 0x04);
     }},
    {"set/reset on a plane masked off", 0x13,
     [](Pc& pc) {
	     SetUnchained(pc, true);
	     Sequencer(pc, 0x02, 0x03);
	     Graphics(pc, 0x00, 0x04);
	     Graphics(pc, 0x01, 0x04);
     }},
    {"bit mask 0Fh", 0x13,
     [](Pc& pc) {
	     SetUnchained(pc, true);
	     Graphics(pc, 0x08, 0x0F);
     }},
    {"rotate 3, XOR", 0x13,
     [](Pc& pc) {
	     SetUnchained(pc, true);
	     Graphics(pc, 0x03, 0x1B);
     }},
    {"chain-4, OR", 0x13, [](Pc& pc) { Graphics(pc, 0x03, 0x10); }},
    {"memory access off", 0x13, [](Pc& pc) { Misc(pc, 0x61); }},
};

std::uint8_t PatternByte(std::size_t i)
{
	return static_cast<std::uint8_t>(i * 37 + (i >> 7));
}

// The stores under test, as string stores or one byte at a time: a run
// inside the window, a run past the window's end, and doubleword and word
// fills that wrap at the end of the segment.
void StoreAll(Pc& pc, std::uint32_t window, bool strings)
{
	std::vector<std::uint8_t> bytes(300);
	for (std::size_t i = 0; i < bytes.size(); ++i) {
		bytes[i] = PatternByte(i + 5);
	}
	const auto run = [&](std::uint32_t address) {
		if (strings) {
			pc.vga().StoreRun(address, bytes.data(), bytes.size());
			return;
		}
		for (std::size_t i = 0; i < bytes.size(); ++i) {
			pc.vga().WriteMemory(address + static_cast<std::uint32_t>(i), bytes[i]);
		}
	};
	run(window + 0x0FFD);
	run(window + 0x7F00);
	run(0xAFF00);
	if (strings) {
		pc.VideoFill32(0xFFF0, 0x11223344, 40);
		pc.VideoFill16(0x2001, 0xAB00, 500);
		pc.VideoFill32(0x4000, 0, 1000);
		pc.VideoFill32(0x4000, 0, 1000);
	} else {
		for (std::uint32_t i = 0; i < 40; ++i) {
			pc.VideoStore32(static_cast<std::uint16_t>(0xFFF0 + 4 * i), 0x11223344);
		}
		for (std::uint32_t i = 0; i < 500; ++i) {
			pc.VideoStore16(static_cast<std::uint16_t>(0x2001 + 2 * i), 0xAB00);
		}
		for (int repeat = 0; repeat < 2; ++repeat) {
			for (std::uint32_t i = 0; i < 1000; ++i) {
				pc.VideoStore32(static_cast<std::uint16_t>(0x4000 + 4 * i), 0);
			}
		}
	}
}

void Prepare(Pc& pc, const WriteSetup& setup)
{
	pc.BiosSetMode(setup.mode);
	// Memory that differs from what is stored, so that both what changes and
	// what stays are seen; then a picture of it, and latches from a load.
	const std::uint32_t window = setup.mode == 0x13 ? 0xA0000 : 0xB8000;
	for (std::uint32_t i = 0; i < 0x8000; ++i) {
		pc.vga().WriteMemory(window + i, PatternByte(i));
	}
	setup.set(pc);
	WaitRetraceEnd(pc);
	pc.VideoLoad8(0x1234);
}

TEST(VgaStringStore, LeavesMemoryAndPictureAsByteStoresDo)
{
	for (const WriteSetup& setup : Setups) {
		Pc bytes(test_support::TestPcConfig());
		Pc strings(test_support::TestPcConfig());
		Prepare(bytes, setup);
		Prepare(strings, setup);
		const std::uint32_t window = setup.mode == 0x13 ? 0xA0000 : 0xB8000;
		StoreAll(bytes, window, false);
		StoreAll(strings, window, true);
		for (int plane = 0; plane < 4; ++plane) {
			for (std::uint32_t offset = 0; offset < 0x10000; ++offset) {
				const auto at = static_cast<std::uint16_t>(offset);
				if (bytes.vga().Plane(plane, at) != strings.vga().Plane(plane, at)) {
					ADD_FAILURE() << setup.name << ": plane " << plane << " offset " << offset;
					break;
				}
			}
		}
		// The picture formed after the stores: the same pixels, formed anew
		// exactly when the byte stores changed memory.
		WaitRetraceEnd(bytes);
		WaitRetraceEnd(strings);
		EXPECT_EQ(bytes.vga().LastFrame().rgb, strings.vga().LastFrame().rgb) << setup.name;
		EXPECT_EQ(bytes.vga().LastFrame().picture, strings.vga().LastFrame().picture) << setup.name;
	}
}

} // namespace
} // namespace platform
