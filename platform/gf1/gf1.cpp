// Placeholder until the GF1 device lands.
#include "platform/gf1/gf1.h"

namespace platform {
Gf1::Gf1(Clock&) {}
Gf1::~Gf1() = default;
std::uint8_t Gf1::In8(std::uint16_t) { return 0xFF; }
void Gf1::Out8(std::uint16_t, std::uint8_t) {}
std::uint16_t Gf1::In16(std::uint16_t) { return 0xFFFF; }
void Gf1::Out16(std::uint16_t, std::uint16_t) {}
void Gf1::RenderUpTo(EmuTime) {}
EmuTime Gf1::NextEventTime() const { return kNever; }
void Gf1::RunEvent(EmuTime) {}
void Gf1::SetAudioSink(AudioSink*) {}
} // namespace platform
