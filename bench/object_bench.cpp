// Host cost of the object scene on a whole PC: one run of its frame loop's
// drawing work (clear the back page, advance the motion, project the eight
// vertices, draw the faces), averaged over the zoom's swing as the scene
// goes through it; and the whole scene from the reveal's 320x400 mode to its
// white screen (248 frames, 3.5 s of emulated time, each frame formed as a
// picture).
#include "display/display.h"
#include "object/object_scene.h"
#include "platform/pc.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_ObjectFrameWork(benchmark::State& state)
{
	platform::Pc pc;
	display::Display display(pc);
	auto scene = std::make_unique<object::ObjectScene>(pc, display);
	pc.BiosSetMode(platform::GraphicsMode13h);
	display.SetUnchained200();
	int frame = 0;
	for (auto _ : state) {
		if (++frame > 241) {
			// The scene's 241 runs over again, from the start of the motion.
			state.PauseTiming();
			scene = std::make_unique<object::ObjectScene>(pc, display);
			frame = 1;
			state.ResumeTiming();
		}
		scene->ClearBackPage();
		scene->motion.UpdateMotion();
		scene->motion.ProjectVertices();
		scene->rasteriser.DrawFaces();
		scene->SwapPages();
	}
}
BENCHMARK(BM_ObjectFrameWork)->Unit(benchmark::kMicrosecond);

void BM_RunObjectScene(benchmark::State& state)
{
	for (auto _ : state) {
		state.PauseTiming();
		platform::Pc pc;
		display::Display display(pc);
		object::ObjectScene scene(pc, display);
		pc.BiosSetMode(platform::GraphicsMode13h);
		display.SetUnchained400();
		state.ResumeTiming();
		scene.RunObjectScene();
	}
}
BENCHMARK(BM_RunObjectScene)->Unit(benchmark::kMillisecond);

} // namespace
