/*
 * Wires a run's log files, WAV file and extra sinks to the emulated PC. The constructor opens what
 * OutputFiles names, Attach hands the PC pointers to members of RunOutputs, and Finish flushes and
 * completes the files. The object therefore has to stay alive and in place while the PC uses those
 * pointers. A front end's sinks belong before Attach, which passes on a fan-out only if it already
 * holds a sink.
 */
#include "host/kit/run_outputs.h"

#include "host/kit/output_file.h"

#include <algorithm>

namespace frontends {

// The callbacks keep a reference to files, so it has to outlive the parsing.
void AddOutputOptions(CommandLine& line, OutputFiles& files)
{
	line.Value("--frame-log", "FILE", "one JSON line per displayed frame",
	           [&files](const std::string& value) { files.frame_log = value; });
	line.Value("--event-log", "FILE", "one JSON line per BIOS or DOS event",
	           [&files](const std::string& value) { files.event_log = value; });
	line.Value("--port-log", "FILE", "one JSON line per I/O port access",
	           [&files](const std::string& value) { files.port_log = value; });
	line.Value("--audio", "FILE.wav", "the sound card's output, 48000 Hz stereo 16-bit",
	           [&files](const std::string& value) { files.audio = value; });
}

void FrameFanOut::OnFrame(const platform::Frame& frame)
{
	for (platform::FrameSink* sink : sinks_) {
		sink->OnFrame(frame);
	}
}

void AudioFanOut::OnAudio(const std::int16_t* stereo, std::size_t frames, double rate_hz)
{
	for (platform::AudioSink* sink : sinks_) {
		sink->OnAudio(stereo, frames, rate_hz);
	}
}

bool AudioFanOut::Live() const
{
	return std::any_of(sinks_.begin(), sinks_.end(), [](const platform::AudioSink* sink) { return sink->Live(); });
}

RunOutputs::RunOutputs(const OutputFiles& files)
    : frame_log_file_(OpenOutput(files.frame_log)), event_log_file_(OpenOutput(files.event_log)),
      port_log_file_(OpenOutput(files.port_log))
{
	if (frame_log_file_) {
		// emplace returns the log inside the optional, so the pointer added here stays valid as
		// long as frame_log_ is not reset or replaced.
		frames_.Add(&frame_log_.emplace(frame_log_file_->stream()));
	}
	if (event_log_file_) {
		event_log_.emplace(event_log_file_->stream());
	}
	if (port_log_file_) {
		port_log_.emplace(port_log_file_->stream());
	}
	if (!files.audio.empty()) {
		wav_ = std::make_unique<host::WavWriter>(files.audio);
		sound_.Add(wav_.get());
	}
	for (const std::string* name : {&files.frame_log, &files.event_log, &files.port_log, &files.audio}) {
		if (!name->empty()) {
			names_.push_back(*name);
		}
	}
}

void RunOutputs::Attach(platform::Pc& pc)
{
	if (!frames_.empty()) {
		pc.vga().SetFrameSink(&frames_);
	}
	if (!sound_.empty()) {
		pc.gf1().SetAudioSink(&sound_);
	}
	if (event_log_) {
		pc.SetObserver(&*event_log_);
	}
	if (port_log_) {
		pc.SetPortObserver(&*port_log_);
	}
}

void RunOutputs::Finish(platform::Pc& pc)
{
	// The card is flushed first so that sound it still holds reaches wav_ before that is finished.
	pc.gf1().FlushAudio();
	if (frame_log_) {
		frame_log_->Flush();
	}
	if (wav_) {
		wav_->Finish();
	}
	// Committing comes after the frame log's flush, so its pending lines are in the file by then.
	for (host::OutputFile* log : {frame_log_file_.get(), event_log_file_.get(), port_log_file_.get()}) {
		if (log) {
			log->Commit();
		}
	}
}

} // namespace frontends
