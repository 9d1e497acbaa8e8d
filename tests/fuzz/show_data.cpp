/*
 * Moves sets of five data files between memory, disk and fuzz input, and runs the whole show on
 * such a set. A fuzz input is decoded into files relative to the show's own, the set is written to
 * a folder, and the show runs with that folder as its current directory. The run ends by an
 * exception or a plain return, and either way its outcome is gathered in one record.
 */
#include "tests/fuzz/show_data.h"

#include "driver/show.h"
#include "platform/pc.h"
#include "tests/fuzz/time_limit.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>

namespace fuzz {
namespace {

namespace fs = std::filesystem;
using platform::EmuTime;

// Keeps what DOS prints.
class PrintRecorder : public platform::MachineObserver {
public:
	// Holds a reference, so the vector must outlive the recorder.
	explicit PrintRecorder(std::vector<std::string>& prints) : prints_(prints) {}
	void OnPrint(EmuTime, std::string_view text) override { prints_.emplace_back(text); }

private:
	std::vector<std::string>& prints_;
};

class InputReader {
public:
	InputReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
	std::uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }
	std::size_t Number24()
	{
		// Separate statements fix the order of the first two reads, low byte first: 02 01 00 gives
		// 258.
		const std::size_t low = Byte();
		const std::size_t middle = Byte();
		return low | middle << 8 | std::size_t{Byte()} << 16;
	}
	std::vector<std::uint8_t> Chunk()
	{
		// The length is read first: it moves the position, and the bytes left are
		// counted from after it (an argument list has no order of evaluation).
		const std::size_t wanted = Number24();
		// A length beyond the input is cut to what is left: 1000 wanted with 12 bytes remaining
		// gives 12.
		const std::size_t length = std::min(wanted, size_ - std::min(position_, size_));
		std::vector<std::uint8_t> bytes(data_ + position_, data_ + position_ + length);
		position_ += length;
		return bytes;
	}

private:
	const std::uint8_t* data_;
	std::size_t size_;
	std::size_t position_ = 0;
};

} // namespace

std::string DataFileHostName(int number)
{
	return "QOLM\u00A0!.00" + std::to_string(number);
}

DataFiles ReadDataFiles(const fs::path& folder)
{
	DataFiles files;
	for (int i = 0; i < 5; ++i) {
		std::ifstream in(folder / DataFileHostName(i + 1), std::ios::binary);
		if (in) {
			files[i].emplace(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
		}
	}
	return files;
}

void WriteDataFiles(const DataFiles& files, const fs::path& folder)
{
	fs::create_directories(folder);
	for (int i = 0; i < 5; ++i) {
		const fs::path path = folder / DataFileHostName(i + 1);
		if (!files[i]) {
			// Without this a file from an earlier run in the same folder would still be found;
			// removing one that does not exist is no error.
			fs::remove(path);
			continue;
		}
		std::ofstream out(path, std::ios::binary | std::ios::trunc);
		out.write(reinterpret_cast<const char*>(files[i]->data()), static_cast<std::streamsize>(files[i]->size()));
	}
}

ShowRun RunShowHeadless(const fs::path& folder, const ShowRunOptions& options)
{
	ShowRun run;
	platform::Pc pc(platform::PcConfig{.current_directory = folder});
	// A frame sink needs formed pictures, so asking for frames turns them on even when the
	// pictures option is off.
	pc.vga().SetFormsPictures(options.pictures || options.frames);
	if (options.frames) {
		pc.vga().SetFrameSink(options.frames);
	}
	if (options.audio) {
		pc.gf1().SetAudioSink(options.audio);
	}
	// The recorder writes straight into the result, so text printed before an exception is kept.
	PrintRecorder recorder(run.prints);
	pc.SetObserver(&recorder);
	TimeLimit limit(options.limit);
	pc.clock().Attach(&limit);
	pc.keyboard().ScheduleKey(0, platform::FromSeconds(0.1),
	                          *platform::KeyStrokeForCharacter(options.sound ? 'y' : 'n'));
	if (options.hold_escape) {
		pc.keyboard().ScheduleKey(platform::FromSeconds(0.2), platform::FromSeconds(3600),
		                          platform::KeyStroke{platform::scan::Escape});
	}
	try {
		// Built inside the try block, so an exit or stop during construction is recorded like one
		// during the run.
		auto show = std::make_unique<driver::Show>(pc);
		show->Run();
	} catch (const platform::ProgramExit& exit) {
		run.exited = true;
		run.exit_code = exit.code;
	} catch (const platform::MachineStop& stop) {
		run.limited = limit.reached();
		// The reason is kept only for a stop the limit did not cause, so a nonempty text marks an
		// unplanned one.
		if (!run.limited) {
			run.stopped = stop.what();
		}
	}
	run.end = pc.Now();
	pc.gf1().FlushAudio();
	return run;
}

ShowDataInput DecodeShowDataInput(const std::uint8_t* data, std::size_t size, const DataFiles& own)
{
	InputReader in(data, size);
	ShowDataInput input;
	input.sound = (in.Byte() & 1) == 0;
	std::array<int, 5> modes{};
	// All five modes are read before any file's data, so a mode byte stays at its place in the
	// input however long the chunks are.
	for (std::size_t i = 0; i < modes.size(); ++i) {
		modes[i] = in.Byte() % 4;
	}
	for (std::size_t i = 0; i < 5; ++i) {
		const std::vector<std::uint8_t> base = own[i].value_or(std::vector<std::uint8_t>{});
		switch (modes[i]) {
		case 0:
			input.files[i] = own[i];
			break;
		case 1:
			// The entry stays without a value, which means an absent file; an empty chunk in mode
			// 2 gives a file of zero length instead.
			break;
		case 2:
			input.files[i] = in.Chunk();
			break;
		case 3: {
			std::vector<std::uint8_t> file = base;
			// With a base of 3 bytes the modulus is 5, so the new length is 0 to 4: cut,
			// unchanged, or one zero byte longer. The 2 also keeps the modulus above zero for an
			// empty base.
			file.resize(in.Number24() % (base.size() + 2));
			const std::size_t offset = in.Number24() % (file.size() + 1);
			const std::vector<std::uint8_t> overlay = in.Chunk();
			// The overlay never lengthens the file: with 4 bytes and offset 3, a chunk of 10
			// changes just the last byte, and an offset equal to the size changes nothing.
			std::copy_n(overlay.begin(), std::min(overlay.size(), file.size() - offset), file.begin() + offset);
			input.files[i] = std::move(file);
			break;
		}
		}
	}
	return input;
}

} // namespace fuzz
