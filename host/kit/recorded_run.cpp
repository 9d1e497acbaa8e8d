/*
 * Schedules the scripted keys, runs the show and turns the exception that ends it into a result.
 */
#include "host/kit/recorded_run.h"

#include "driver/show.h"

#include <memory>

namespace frontends {

RecordedRun RunRecorded(platform::Pc& pc, const std::vector<ScriptedKey>& keys)
{
	for (const ScriptedKey& key : keys) {
		pc.keyboard().ScheduleKey(key.at, key.hold, key.stroke);
	}
	RecordedRun run;
	try {
		// The nesting lets the outer handler also catch a MachineStop thrown by AdvanceBy after
		// the exit; run.code is already set then.
		try {
			auto show = std::make_unique<driver::Show>(pc);
			show->Run();
		} catch (const platform::ProgramExit& exit) {
			run.code = exit.code;
			pc.AdvanceBy(AfterExit);
		}
	} catch (const platform::MachineStop& stop) {
		run.stopped = stop.what();
	}
	return run;
}

} // namespace frontends
