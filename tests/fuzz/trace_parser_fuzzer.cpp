// libFuzzer entry for the replay trace parser: any text either parses or
// is refused with a TraceError naming its line.
#include "host/replay/trace.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	try {
		frontends::ParseTrace(std::string_view(reinterpret_cast<const char*>(data), size));
	} catch (const frontends::TraceError&) {
	}
	return 0;
}
