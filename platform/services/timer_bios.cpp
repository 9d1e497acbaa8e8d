/*
 * Counts timer interrupts and lets emulated time pass for a wait.
 */
#include "platform/services/timer_bios.h"

#include "platform/core/pic_ports.h"

namespace platform {

void TimerBios::Tick()
{
	++ticks_;
	// Until this arrives, the controller holds back further timer interrupts.
	machine_.Out8(pic::CommandPort, pic::EndOfInterrupt);
}

void TimerBios::Wait(std::uint32_t microseconds)
{
	machine_.EnableInterrupts();
	clock_.AdvanceBy(static_cast<EmuTime>(microseconds) * PicosPerMicro);
}

} // namespace platform
