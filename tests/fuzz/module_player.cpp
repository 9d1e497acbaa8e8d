/*
 * Plays raw bytes as a module by way of the emulated DOS: they are written to a host folder that
 * becomes the machine's current directory, loaded from there by name, played in emulated time and
 * released.
 */
#include "tests/fuzz/module_player.h"

#include "music/player.h"
#include "platform/pc.h"

#include <fstream>

namespace fuzz {

void PlayModuleBytes(const std::uint8_t* bytes, std::size_t size, const std::filesystem::path& folder)
{
	{
		// The enclosing block closes the stream, so the file is complete before the loader opens
		// it.
		std::ofstream out(folder / "MODULE.MOD", std::ios::binary | std::ios::trunc);
		out.write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(size));
	}
	platform::PcConfig config;
	config.current_directory = folder;
	platform::Pc pc(config);
	pc.vga().SetFormsPictures(false);
	music::Player player(pc);
	pc.DosResize(pc.ProgramSegment(), 0x46C);
	player.PlayerInit();
	player.PlayerDefaults();
	player.LoadModule("MODULE.MOD");
	player.PlayerStart();
	pc.AdvanceBy(3 * platform::PicosPerSecond);
	player.PlayerStop();
	player.FreeModule();
}

} // namespace fuzz
