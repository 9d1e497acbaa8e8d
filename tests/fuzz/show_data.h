#pragma once

#include "platform/core/io_device.h"
#include "platform/core/sinks.h"
#include "platform/core/time.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fuzz {

// The five data files of a run, .001 to .005: each absent or its bytes.
using DataFiles = std::array<std::optional<std::vector<std::uint8_t>>, 5>;

// The host name of data file .00N (1..5), as the emulated DOS finds it.
std::string DataFileHostName(int number);

// The data files the folder holds (those it lacks are absent).
DataFiles ReadDataFiles(const std::filesystem::path& folder);

// Makes the folder hold exactly the given files: absent ones are removed.
void WriteDataFiles(const DataFiles& files, const std::filesystem::path& folder);

struct ShowRunOptions {
	bool sound = true;
	bool pictures = false; // form the pictures (off: the VGA's memory only)
	platform::FrameSink* frames = nullptr;
	platform::AudioSink* audio = nullptr;
	// Keys as a user of the show presses them: the answer at once, then ESC
	// held, which ends the leaflet at its first pass.
	bool hold_escape = true;
	// Emulated time at which the run is stopped, if the show is still going.
	platform::EmuTime limit = platform::TimedDevice::Never;
};

struct ShowRun {
	bool exited = false;  // through DOS terminate
	int exit_code = -1;   // its return code
	bool limited = false; // stopped at the time limit
	std::string stopped;  // why the machine stopped otherwise
	std::vector<std::string> prints;
	platform::EmuTime end = 0;
};

// Runs the whole show headless in emulated time on a fresh PC whose current
// directory is `folder`.
ShowRun RunShowHeadless(const std::filesystem::path& folder, const ShowRunOptions& options);

// A fuzz input as a set of data files, relative to the show's own: a flag
// byte (bit 0: sound off), five mode bytes, one a file, then what each
// file's mode takes, file by file. Modes: 0 the show's own file, 1 absent,
// 2 a chunk of the input, 3 the show's own file cut or lengthened (with
// zeros) to a 24-bit length modulo its length + 2, and overlaid by a chunk
// from a 24-bit offset modulo the new length + 1. A chunk is a 24-bit
// length and that many bytes (or those left); numbers are little-endian,
// and bytes past the input's end read as 0, so the empty input is the
// show's own data with sound.
struct ShowDataInput {
	DataFiles files;
	bool sound = true;
};
ShowDataInput DecodeShowDataInput(const std::uint8_t* data, std::size_t size, const DataFiles& own);

} // namespace fuzz
