#pragma once

#include "host/output/serial_worker.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace host {

// Writes a new file front to back past the page cache: the bytes are
// gathered in aligned blocks, which a thread of its own writes with O_DIRECT
// while the caller goes on. A long stream written once then costs neither the
// copy into the cache nor its write-back. Where a write past the cache is
// refused, the rest goes through the cache as usual.
class DirectWriter {
public:
	// For `fd`, a regular file open for writing and still empty; nullptr when
	// its file system cannot write past the cache.
	static std::unique_ptr<DirectWriter> Open(int fd);
	// Waits for the block being written; the blocks waiting are dropped.
	~DirectWriter();
	DirectWriter(const DirectWriter&) = delete;
	DirectWriter& operator=(const DirectWriter&) = delete;

	// Appends the bytes. After a failed write the rest are dropped.
	void Append(const void* data, std::size_t bytes);
	// Writes all the bytes and gives the file back to ordinary writes at its
	// end. Returns the errno of the first failed write, or 0.
	int Finish();

private:
	// Bytes a write takes: a multiple of any block size a disk has.
	static constexpr std::size_t BlockBytes = 1 << 20;
	static constexpr std::size_t Alignment = 4096;
	// One filling, one being written and one to spare: a disk takes a block
	// in about a millisecond, a render fills one in about four.
	static constexpr std::size_t Blocks = 3;

	struct FreeBytes {
		void operator()(char* p) const;
	};

	explicit DirectWriter(int fd);
	char* TakeBlock();
	void PostBlock();
	// On the worker.
	void WriteBlock(char* block, std::uint64_t offset);
	// Writes `bytes` at `offset`; past the cache while it takes them.
	int WriteAll(const char* data, std::size_t bytes, std::uint64_t offset);
	void StopDirect();

	int fd_;
	std::unique_ptr<char, FreeBytes> memory_; // the blocks, one after another
	std::mutex mutex_;
	std::condition_variable returned_;
	std::vector<char*> free_;  // blocks neither filling nor waiting to be written
	int error_ = 0;            // the first failed write's
	bool direct_ = true;       // the file still written past the cache
	char* filling_ = nullptr;  // the block being filled
	std::size_t filled_ = 0;   // bytes in it
	std::uint64_t offset_ = 0; // where it goes in the file
	// Last: it ends while the blocks it writes still exist.
	SerialWorker worker_;
};

} // namespace host
