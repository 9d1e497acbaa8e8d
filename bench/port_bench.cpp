// Cost of a port write on the whole PC: without a port observer (the
// show's runs), with one that only counts, and with the port log writing
// JSON lines to a string.

#include "host/output/port_log.h"
#include "platform/pc.h"
#include "platform/vga/vga_ports.h"

#include <benchmark/benchmark.h>

#include <sstream>

namespace {

struct CountingObserver : platform::PortObserver {
	void OnPortAccess(const platform::PortAccess&) override { ++accesses; }
	long accesses = 0;
};

// 0: no observer, 1: a counting one, 2: the port log.
void BM_PortWrite(benchmark::State& state)
{
	platform::Pc pc;
	CountingObserver counter;
	std::ostringstream text;
	host::PortLog log(text);
	if (state.range(0) == 1) {
		pc.SetPortObserver(&counter);
	} else if (state.range(0) == 2) {
		pc.SetPortObserver(&log);
	}
	std::uint8_t value = 0;
	for (auto _ : state) {
		pc.Out8(platform::vga::SequencerIndexPort, static_cast<std::uint8_t>(value++ & 0x03));
		if (text.tellp() > (1 << 24)) {
			text.str({});
		}
	}
	benchmark::DoNotOptimize(counter.accesses);
}

BENCHMARK(BM_PortWrite)->ArgName("observer")->Arg(0)->Arg(1)->Arg(2);

} // namespace
