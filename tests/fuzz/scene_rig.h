#pragma once

#include "display/display.h"
#include "platform/core/time.h"
#include "platform/pc.h"
#include "shared/shared_data.h"
#include "tests/fuzz/time_limit.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <vector>

namespace fuzz {

// The show's own data file .00N (1..5), read once.
const std::vector<std::uint8_t>& OwnDataFile(int number);

// One scene on a fresh PC whose current directory is a folder of this
// process holding data file .00N with the fuzz input's bytes, so that the
// scene's own loading reads it through DOS. Pictures are not formed: the
// scene reads and writes the VGA's memory and registers as it would.
class SceneRig {
public:
	SceneRig(int data_file, const std::uint8_t* data, std::size_t size);

	// Runs the scene until it returns or `limit` of emulated time passes;
	// tells whether it returned.
	bool Run(platform::EmuTime limit, const std::function<void()>& scene);

	platform::Pc pc;
	display::Display display{pc};
	// One block for the process, set to its initial values for each rig.
	shared::SharedData& shared;

private:
	static std::filesystem::path WriteInput(int data_file, const std::uint8_t* data, std::size_t size);
	static shared::SharedData& FreshSharedData();

	TimeLimit limit_;
};

} // namespace fuzz
