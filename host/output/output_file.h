#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

namespace host {

class DirectWriter;

// Whether a format can be written front to back without going back (a WAV
// with open-ended sizes, a log, a PNG), and so straight into a FIFO or a
// character device such as /dev/null; an MP4 cannot.
enum class Streams { Yes, No };

// How a regular file's bytes reach the disk: through the page cache, or past
// it from a thread of its own, for a long stream written once that nobody
// reads back at once (a WAV), where the file system allows.
enum class Caching { Cached, Direct };

// One output file of a run, written so that nothing is lost:
// - a regular file (or none yet) is written under a temporary name of its
//   own beside it (NAME.XXXXXX.part) and renamed over it only when Commit()
//   succeeds, so two runs writing to one name each leave a whole file (the
//   last rename wins) and a failed run leaves the old file as it was; a
//   symbolic link keeps pointing where it did, at the new file;
// - a FIFO or character device is written in place when the format streams,
//   and refused otherwise; anything else (a folder, a block device, a
//   socket, a link to nothing) is refused;
// - a file the run reads (AddRunInput) or an output already open is
//   refused, so no output can destroy an input or another output.
// Until Commit() the temporary is removed by Abandon() or the destructor.
class OutputFile {
public:
	// Throws std::runtime_error, "cannot write NAME: why", when the target
	// cannot take the output.
	OutputFile(std::filesystem::path target, Streams streams, Caching caching = Caching::Cached);
	~OutputFile();
	OutputFile(const OutputFile&) = delete;
	OutputFile& operator=(const OutputFile&) = delete;

	const std::filesystem::path& target() const { return target_; }
	// Whether the output goes straight to a FIFO or device (no seeking).
	bool in_place() const { return in_place_; }
	// Where the bytes go until Commit(), for writers that open files by
	// name; the target itself when in place.
	const std::filesystem::path& temporary_path() const { return written_; }

	// Writes all the bytes at the end. A failure is kept, later writes are
	// dropped, and Commit() reports it. One thread at a time.
	void Write(const void* data, std::size_t bytes);
	// Writes at a byte offset; only when not in place. A direct file goes
	// through the cache from here on.
	void WriteAt(std::uint64_t offset, const void* data, std::size_t bytes);
	// A buffered text stream over Write, for the logs: its text goes out at a
	// flush and at Commit().
	std::ostream& stream();

	// Ends the file: the stream flushed, the data on disk, the temporary
	// renamed over the target. Throws "cannot write NAME: why" after
	// removing the temporary when any write or the rename failed.
	void Commit();
	// Removes the temporary; nothing of the output stays.
	void Abandon();
	bool committed() const { return committed_; }

private:
	class Buffer;

	void EndDirect();
	void Close();
	[[noreturn]] void Throw(const std::string& why);

	std::filesystem::path target_;   // as named
	std::filesystem::path replaced_; // the file the rename replaces (a link's end)
	std::filesystem::path written_;
	bool in_place_ = false;
	int fd_ = -1;
	int error_ = 0; // errno of the first failed write
	bool committed_ = false;
	int pending_slot_ = -1;
	std::uint64_t written_bytes_ = 0; // to the temporary so far
	std::uint64_t flushing_from_ = 0; // where the disk writes not yet started begin
	dev_t device_ = 0;                // of replaced_, or of the FIFO or device
	ino_t inode_ = 0;
	std::unique_ptr<DirectWriter> direct_; // while the file is written past the cache
	std::unique_ptr<Buffer> buffer_;
	std::unique_ptr<std::ostream> stream_;
};

// A file the run reads, named by what it is to the run ("the module"): from
// now on no output may be it, by any name or link.
void AddRunInput(const std::filesystem::path& file, const std::string& what);
// Forgets the inputs (for a program that starts another run, and tests).
void ClearRunInputs();

// Removes the temporary of every output not yet committed. Safe in a
// signal handler: for a program that ends at once on a second signal.
void RemoveUnfinishedOutputs();

} // namespace host
