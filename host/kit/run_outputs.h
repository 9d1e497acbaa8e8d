#pragma once

#include "host/kit/command_line.h"
#include "host/output/background_frame_log.h"
#include "host/output/event_log.h"
#include "host/output/output_file.h"
#include "host/output/port_log.h"
#include "host/output/wav_writer.h"
#include "platform/pc.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace frontends {

// The files of a run that qolm-record and qolm-replay both write.
struct OutputFiles {
	std::string frame_log;
	std::string event_log;
	std::string port_log;
	std::string audio; // WAV
};

// The options that name them: --frame-log, --event-log, --port-log, --audio.
void AddOutputOptions(CommandLine& line, OutputFiles& files);

// Frames to each of several sinks, in the order added.
class FrameFanOut : public platform::FrameSink {
public:
	void Add(platform::FrameSink* sink) { sinks_.push_back(sink); }
	bool empty() const { return sinks_.empty(); }
	void OnFrame(const platform::Frame& frame) override;

private:
	std::vector<platform::FrameSink*> sinks_;
};

// The card's output to each of several sinks, in the order added.
class AudioFanOut : public platform::AudioSink {
public:
	void Add(platform::AudioSink* sink) { sinks_.push_back(sink); }
	bool empty() const { return sinks_.empty(); }
	void OnAudio(const std::int16_t* stereo, std::size_t frames, double rate_hz) override;
	// Live while any of its sinks is: files alone take long blocks.
	bool Live() const override;

private:
	std::vector<platform::AudioSink*> sinks_;
};

// A run's outputs wired to its PC: the files above, and the front end's
// own frame and sound sinks (a video, PNG frames).
class RunOutputs {
public:
	// Creates the files (OutputFiles: each under a temporary name until
	// Finish, removed if the run ends before); throws std::runtime_error
	// naming the one that cannot be created, and why.
	explicit RunOutputs(const OutputFiles& files);

	void AddFrameSink(platform::FrameSink* sink) { frames_.Add(sink); }
	void AddAudioSink(platform::AudioSink* sink) { sound_.Add(sink); }
	// The PC's frames, events, port accesses and sound from now on to the
	// outputs.
	void Attach(platform::Pc& pc);
	// Everything the PC rendered reaches the files, which get their names;
	// throws std::runtime_error when one could not be written.
	void Finish(platform::Pc& pc);
	// The files, as named, in the order of OutputFiles.
	const std::vector<std::string>& names() const { return names_; }

private:
	std::unique_ptr<host::OutputFile> frame_log_file_;
	std::unique_ptr<host::OutputFile> event_log_file_;
	std::unique_ptr<host::OutputFile> port_log_file_;
	std::optional<host::BackgroundFrameLog> frame_log_; // hashed and written on a worker
	std::optional<host::EventLog> event_log_;
	std::optional<host::PortLog> port_log_;
	std::unique_ptr<host::WavWriter> wav_;
	FrameFanOut frames_;
	AudioFanOut sound_;
	std::vector<std::string> names_;
};

} // namespace frontends
