#include "host/output/direct_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace host {

void DirectWriter::FreeBytes::operator()(char* p) const
{
	std::free(p);
}

std::unique_ptr<DirectWriter> DirectWriter::Open(int fd)
{
	const int flags = ::fcntl(fd, F_GETFL);
	// A file system without writes past the cache (tmpfs, say) refuses the flag.
	if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_DIRECT) != 0) {
		return nullptr;
	}
	return std::unique_ptr<DirectWriter>(new DirectWriter(fd));
}

DirectWriter::DirectWriter(int fd)
    : fd_(fd), memory_(static_cast<char*>(std::aligned_alloc(Alignment, Blocks * BlockBytes))), worker_(Blocks)
{
	if (!memory_) {
		throw std::bad_alloc();
	}
	for (std::size_t i = 0; i < Blocks; ++i) {
		free_.push_back(memory_.get() + i * BlockBytes);
	}
}

DirectWriter::~DirectWriter()
{
	worker_.Stop();
}

void DirectWriter::Append(const void* data, std::size_t bytes)
{
	const auto* p = static_cast<const char*>(data);
	while (bytes > 0) {
		if (!filling_) {
			filling_ = TakeBlock();
			if (!filling_) {
				return; // a write failed: the rest goes nowhere
			}
			filled_ = 0;
		}
		const std::size_t n = std::min(bytes, BlockBytes - filled_);
		std::memcpy(filling_ + filled_, p, n);
		filled_ += n;
		p += n;
		bytes -= n;
		if (filled_ == BlockBytes) {
			PostBlock();
		}
	}
}

int DirectWriter::Finish()
{
	worker_.Drain();
	// The last part block goes through the cache: a write past it must be
	// whole blocks.
	StopDirect();
	if (filling_) {
		std::lock_guard lock(mutex_);
		if (error_ == 0) {
			error_ = WriteAll(filling_, filled_, offset_);
		}
		free_.push_back(filling_);
		filling_ = nullptr;
		offset_ += filled_;
		filled_ = 0;
	}
	std::lock_guard lock(mutex_);
	return error_;
}

char* DirectWriter::TakeBlock()
{
	std::unique_lock lock(mutex_);
	returned_.wait(lock, [this] { return !free_.empty() || error_ != 0; });
	if (error_ != 0) {
		return nullptr;
	}
	char* block = free_.back();
	free_.pop_back();
	return block;
}

void DirectWriter::PostBlock()
{
	worker_.Post([this, block = filling_, offset = offset_] { WriteBlock(block, offset); });
	filling_ = nullptr;
	offset_ += BlockBytes;
}

void DirectWriter::WriteBlock(char* block, std::uint64_t offset)
{
	bool failed = false;
	{
		std::lock_guard lock(mutex_);
		failed = error_ != 0;
	}
	const int error = failed ? 0 : WriteAll(block, BlockBytes, offset);
	std::lock_guard lock(mutex_);
	if (error != 0 && error_ == 0) {
		error_ = error;
	}
	free_.push_back(block);
	returned_.notify_all();
}

int DirectWriter::WriteAll(const char* data, std::size_t bytes, std::uint64_t offset)
{
	while (bytes > 0) {
		const ssize_t done = ::pwrite(fd_, data, bytes, static_cast<off_t>(offset));
		if (done < 0) {
			if (errno == EINTR) {
				continue;
			}
			if (errno == EINVAL && direct_) {
				// The disk wants other sizes or alignment than a block's:
				// the rest goes through the cache.
				StopDirect();
				continue;
			}
			return errno;
		}
		data += done;
		bytes -= static_cast<std::size_t>(done);
		offset += static_cast<std::uint64_t>(done);
	}
	return 0;
}

// On whichever thread writes: the worker's writes and Finish never overlap.
void DirectWriter::StopDirect()
{
	if (direct_) {
		direct_ = false;
		const int flags = ::fcntl(fd_, F_GETFL);
		if (flags >= 0) {
			::fcntl(fd_, F_SETFL, flags & ~O_DIRECT);
		}
	}
}

} // namespace host
