#include "host/output/background_frame_log.h"

#include <exception>
#include <memory>

namespace host {

BackgroundFrameLog::~BackgroundFrameLog()
{
	try {
		Flush();
	} catch (const std::exception&) {
		// Reported by an explicit Flush(); a destructor cannot.
	}
}

void BackgroundFrameLog::Flush()
{
	FrameLog::Flush();
	worker_.Drain();
}

void BackgroundFrameLog::Hand(Batch batch)
{
	// A std::function must be copyable: the batch goes in a shared holder.
	auto held = std::make_shared<Batch>(std::move(batch));
	worker_.Post([this, held] { Write(*held); });
}

} // namespace host
