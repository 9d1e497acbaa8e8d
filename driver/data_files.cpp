/*
 * Fills a caller's buffer from a file through DOS open, read and close.
 */
#include "driver/data_files.h"

namespace driver {

void LoadDataFile(platform::Machine& pc, const char* name, std::uint8_t* buffer, std::uint16_t count)
{
	const std::uint16_t handle = pc.DosOpen(name, 0).ax;
	pc.DosRead(handle, buffer, count);
	pc.DosClose(handle);
}

} // namespace driver
