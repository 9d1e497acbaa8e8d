// Placeholder until the VGA device lands.
#include "platform/vga/vga.h"

namespace platform {
namespace {
Frame g_none;
std::uint8_t g_dac[3];
}
Vga::Vga(Clock&) {}
Vga::~Vga() = default;
std::uint8_t Vga::In8(std::uint16_t) { return 0; }
void Vga::Out8(std::uint16_t, std::uint8_t) {}
void Vga::WriteMemory(std::uint32_t, std::uint8_t) {}
std::uint8_t Vga::ReadMemory(std::uint32_t) { return 0; }
EmuTime Vga::NextEventTime() const { return kNever; }
void Vga::RunEvent(EmuTime) {}
void Vga::SetFrameSink(FrameSink*) {}
const Frame& Vga::LastFrame() const { return g_none; }
std::uint8_t Vga::Plane(int, std::uint16_t) const { return 0; }
const std::uint8_t* Vga::DacEntry(int) const { return g_dac; }
} // namespace platform
