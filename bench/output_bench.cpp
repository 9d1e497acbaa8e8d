// Host cost of the outputs for one 360x480 frame: its FNV-1a hash (the frame
// log's), the window's sharp scaling to 960x720 (the whole picture, and the
// 16 rows of a typed line), and the video encoder's frame at the default size
// and quality (enlarge, scale to YUV, H.264), for a picture that moves (a
// band of colour scrolling over a gradient) and for a still one.
#include "host/output/frame_hash.h"
#include "host/output/sharp_scaler.h"
#include "host/output/video_writer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

constexpr int Width = 360;
constexpr int Height = 480;

// A gradient with a band of colour at row `band`.
void Paint(platform::Frame& frame, int band)
{
	frame.width = Width;
	frame.height = Height;
	frame.rgb.resize(static_cast<std::size_t>(Width) * Height * 3);
	std::uint8_t* out = frame.rgb.data();
	for (int y = 0; y < Height; ++y) {
		const bool in_band = y >= band && y < band + 40;
		for (int x = 0; x < Width; ++x, out += 3) {
			out[0] = static_cast<std::uint8_t>(in_band ? 255 : x * 255 / Width);
			out[1] = static_cast<std::uint8_t>(in_band ? 128 : y * 255 / Height);
			out[2] = static_cast<std::uint8_t>(in_band ? x : 96);
		}
	}
}

void BM_FrameHash(benchmark::State& state)
{
	platform::Frame frame;
	Paint(frame, 100);
	for (auto _ : state) {
		benchmark::DoNotOptimize(host::FrameHash(frame));
	}
	state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.rgb.size()));
}
BENCHMARK(BM_FrameHash)->Unit(benchmark::kMicrosecond);

void BM_WindowScale(benchmark::State& state)
{
	const int rows = static_cast<int>(state.range(0));
	platform::Frame frame;
	Paint(frame, 0);
	host::SharpScaler scaler;
	scaler.SetSizes(Width, Height, 960, 720);
	for (auto _ : state) {
		const int first = (Height - rows) / 2;
		benchmark::DoNotOptimize(scaler.Scale(frame.rgb.data(), first, first + rows));
	}
	state.SetLabel(std::to_string(rows) + " rows");
}
BENCHMARK(BM_WindowScale)->Arg(Height)->Arg(16)->Unit(benchmark::kMicrosecond);

void BM_VideoFrame(benchmark::State& state)
{
	const bool moving = state.range(0) != 0;
	const std::filesystem::path file =
	    std::filesystem::temp_directory_path() / ("qolm-bench-" + std::to_string(getpid()) + ".mp4");
	platform::Frame frame;
	Paint(frame, 0);
	{
		host::VideoWriter writer(file, host::VideoSettings{});
		constexpr platform::EmuTime FramePeriod = platform::PicosPerSecond / 70;
		std::uint64_t n = 0;
		for (auto _ : state) {
			if (moving) {
				state.PauseTiming();
				Paint(frame, static_cast<int>(n % (Height - 40)));
				++frame.picture;
				state.ResumeTiming();
			}
			frame.number = n;
			frame.time = static_cast<platform::EmuTime>(n) * FramePeriod;
			writer.OnFrame(frame);
			++n;
		}
		writer.Finish(static_cast<platform::EmuTime>(n + 1) * FramePeriod);
	}
	std::filesystem::remove(file);
	state.SetLabel(moving ? "moving" : "still");
	state.counters["frames_per_s"] =
	    benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_VideoFrame)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
