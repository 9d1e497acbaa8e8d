/*
 * Prepares a machine for running one scene on fuzzed data and bounds its emulated time. The input
 * is written to disk while the machine's configuration is being built, so the file is there before
 * the scene loads it. The time limit is attached to the machine's clock once and set anew for each
 * run.
 */
#include "tests/fuzz/scene_rig.h"

#include "tests/fuzz/show_data.h"

#include <unistd.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>

namespace fuzz {

const std::vector<std::uint8_t>& OwnDataFile(int number)
{
	static const DataFiles own = ReadDataFiles(QOLM_DATA_DIR);
	static const std::vector<std::uint8_t> none;
	// Numbers start at 1 and the array at 0; a file missing from the data folder gives an empty
	// vector, not an error.
	return own[number - 1] ? *own[number - 1] : none;
}

std::filesystem::path SceneRig::WriteInput(int data_file, const std::uint8_t* data, std::size_t size)
{
	static const std::filesystem::path folder = [] {
		const auto path = std::filesystem::temp_directory_path() / ("qolm-scene-fuzz-" + std::to_string(::getpid()));
		std::filesystem::create_directories(path);
		return path;
	}();
	std::ofstream out(folder / DataFileHostName(data_file), std::ios::binary | std::ios::trunc);
	out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
	return folder;
}

shared::SharedData& SceneRig::FreshSharedData()
{
	// Reused rather than allocated per input: a fresh block of this size
	// costs more than the scene's run.
	static const auto initial = std::make_unique<shared::SharedData>();
	static const auto data = std::make_unique<shared::SharedData>();
	*data = *initial;
	return *data;
}

SceneRig::SceneRig(int data_file, const std::uint8_t* data, std::size_t size)
    : pc(platform::PcConfig{.current_directory = WriteInput(data_file, data, size)}), shared(FreshSharedData())
{
	pc.vga().SetFormsPictures(false);
	pc.clock().Attach(&limit_);
}

bool SceneRig::Run(platform::EmuTime limit, const std::function<void()>& scene)
{
	limit_.StopAt(pc.Now() + limit);
	try {
		scene();
	} catch (const platform::MachineStop&) {
		// Only a stop caused by the limit counts as a normal end; another machine stop is passed
		// on, so the caller sees it.
		if (!limit_.reached()) {
			throw;
		}
		return false;
	}
	// Disarmed after a normal return, so that time advanced later on this machine does not hit the
	// old limit.
	limit_.StopAt(TimeLimit::Never);
	return true;
}

} // namespace fuzz
