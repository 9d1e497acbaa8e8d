#pragma once

#include "platform/core/clock.h"
#include "platform/machine.h"

#include <cstdint>

namespace platform {

// The BIOS timer interrupt (08h on IRQ 0), which counts the ticks since the
// PC started, and the wait of int 15h function 86h.
class TimerBios {
public:
	TimerBios(Machine& machine, Clock& clock) : machine_(machine), clock_(clock) {}
	TimerBios(const TimerBios&) = delete;
	TimerBios& operator=(const TimerBios&) = delete;

	// The interrupt's handler, for the vector table.
	InterruptVector Vector() { return InterruptVector::Of<&TimerBios::Tick>(this); }
	std::uint32_t Ticks() const { return ticks_; }
	// Waits `microseconds` with interrupts enabled.
	void Wait(std::uint32_t microseconds);

private:
	void Tick();

	Machine& machine_;
	Clock& clock_;
	std::uint32_t ticks_ = 0;
};

} // namespace platform
