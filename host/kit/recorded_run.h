#pragma once

#include "host/kit/key_list.h"
#include "platform/core/time.h"
#include "platform/pc.h"

#include <optional>
#include <string>
#include <vector>

namespace frontends {

// Exit code of a recording whose machine stopped before the show's end, for
// instance at a key wait that no scripted key answers.
constexpr int ExitStopped = 3;

// How long a recording goes on after the show has ended, on its last screen
// (the goodbye message).
constexpr platform::EmuTime AfterExit = platform::PicosPerSecond;

struct RecordedRun {
	int code = 0;                       // the show's exit code
	std::optional<std::string> stopped; // why the machine stopped, when it did
};

// The show on `pc` in emulated time with the scripted keys, as qolm-record and
// the web page's record mode run it: after the show's exit the PC goes on for
// AfterExit. A MachineStop (a time limit, a key wait nothing answers) ends it.
RecordedRun RunRecorded(platform::Pc& pc, const std::vector<ScriptedKey>& keys);

} // namespace frontends
