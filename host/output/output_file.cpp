#include "host/output/output_file.h"

#include "host/output/direct_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <streambuf>
#include <system_error>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

// Written data handed on to the disk at a time.
constexpr std::uint64_t FlushStartBytes = 4 << 20;

struct Identity {
	dev_t device = 0;
	ino_t inode = 0;
	bool operator==(const Identity&) const = default;
};

struct RunInput {
	Identity identity;
	std::string what;
};

// An output open in this process: the file its rename replaces, by name
// and, once it exists, by identity.
struct OpenOutput {
	const OutputFile* file;
	std::string target;
	std::string replaced;
	std::optional<Identity> identity;
};

std::mutex g_files_mutex;
std::vector<RunInput> g_inputs;
std::vector<OpenOutput> g_outputs;

// The temporaries not yet committed, where a signal handler can reach them
// without taking a lock or allocating. Initialised at compile time: its
// 128 KiB are zero pages until a slot is used (set up at start, each was a
// page fault of every run).
constexpr int PendingSlots = 32;
enum SlotState : int { SlotFree, SlotFilling, SlotReady };
struct PendingSlot {
	std::atomic<int> state{SlotFree};
	char path[PATH_MAX] = {};
};
constinit std::array<PendingSlot, PendingSlots> g_pending;

int ClaimPendingSlot(const fs::path& path)
{
	const std::string& text = path.native();
	if (text.size() >= PATH_MAX) {
		return -1;
	}
	for (int i = 0; i < PendingSlots; ++i) {
		int expected = SlotFree;
		if (g_pending[static_cast<std::size_t>(i)].state.compare_exchange_strong(expected, SlotFilling)) {
			PendingSlot& slot = g_pending[static_cast<std::size_t>(i)];
			std::memcpy(slot.path, text.c_str(), text.size() + 1);
			slot.state.store(SlotReady);
			return i;
		}
	}
	return -1;
}

void ReleasePendingSlot(int& slot)
{
	if (slot >= 0) {
		g_pending[static_cast<std::size_t>(slot)].state.store(SlotFree);
		slot = -1;
	}
}

mode_t NewFileMode()
{
	// umask can only be read by setting it; this runs once, at the first
	// output, before the writers' threads exist.
	static const mode_t mode = [] {
		const mode_t mask = ::umask(022);
		::umask(mask);
		return static_cast<mode_t>(0666 & ~mask);
	}();
	return mode;
}

std::string Reason(int error)
{
	return std::strerror(error);
}

const char* KindOf(mode_t mode)
{
	if (S_ISDIR(mode)) {
		return "it is a folder";
	}
	if (S_ISBLK(mode)) {
		return "it is a block device";
	}
	if (S_ISSOCK(mode)) {
		return "it is a socket";
	}
	return "it is not a regular file";
}

// Why an output that replaces `replaced` (the file `identity`, if it exists;
// a character device when `device`) would destroy an input or another
// output; empty when it would not.
std::string Clash(const fs::path& replaced, const std::optional<Identity>& identity, bool device)
{
	std::lock_guard lock(g_files_mutex);
	for (const RunInput& input : g_inputs) {
		if (identity && *identity == input.identity) {
			return "it is " + input.what + ", which the run reads";
		}
	}
	for (const OpenOutput& output : g_outputs) {
		if (!device && (output.replaced == replaced.native() || (identity && output.identity == identity))) {
			return "it is already an output of the run (as " + output.target + ")";
		}
	}
	return {};
}

} // namespace

class OutputFile::Buffer : public std::streambuf {
public:
	explicit Buffer(OutputFile& file) : file_(file) { setp(bytes_.data(), bytes_.data() + bytes_.size()); }

protected:
	int_type overflow(int_type c) override
	{
		sync();
		if (!traits_type::eq_int_type(c, traits_type::eof())) {
			*pptr() = traits_type::to_char_type(c);
			pbump(1);
		}
		return traits_type::not_eof(c);
	}
	int sync() override
	{
		file_.Write(pbase(), static_cast<std::size_t>(pptr() - pbase()));
		setp(bytes_.data(), bytes_.data() + bytes_.size());
		return file_.error_ == 0 ? 0 : -1;
	}

private:
	OutputFile& file_;
	std::array<char, 64 * 1024> bytes_;
};

OutputFile::OutputFile(fs::path target, Streams streams, Caching caching) : target_(std::move(target))
{
	if (target_.empty() || !target_.has_filename()) {
		Throw("not a file name");
	}
	struct stat status {};
	std::optional<Identity> identity;
	if (::stat(target_.c_str(), &status) == 0) {
		identity = Identity{status.st_dev, status.st_ino};
		if (S_ISFIFO(status.st_mode) || S_ISCHR(status.st_mode)) {
			if (streams == Streams::No) {
				Throw(std::string(S_ISFIFO(status.st_mode) ? "it is a FIFO" : "it is a device") +
				      ", and this format must be written to a regular file");
			}
			in_place_ = true;
			replaced_ = target_;
		} else if (!S_ISREG(status.st_mode)) {
			Throw(KindOf(status.st_mode));
		} else {
			std::error_code error;
			replaced_ = fs::canonical(target_, error);
			if (error) {
				Throw(error.message());
			}
		}
	} else if (errno != ENOENT) {
		Throw(Reason(errno));
	} else if (struct stat link{}; ::lstat(target_.c_str(), &link) == 0) {
		Throw("it is a symbolic link to nothing");
	} else {
		std::error_code error;
		const fs::path folder = fs::canonical(target_.parent_path().empty() ? "." : target_.parent_path(), error);
		if (error) {
			Throw("no folder " + target_.parent_path().string() + " (" + error.message() + ")");
		}
		replaced_ = folder / target_.filename();
	}

	// Two outputs may both go to a device such as /dev/null, never to one file or FIFO.
	const bool device = in_place_ && S_ISCHR(status.st_mode);
	if (const std::string clash = Clash(replaced_, identity, device); !clash.empty()) {
		Throw(clash);
	}

	if (in_place_) {
		written_ = target_;
		// A FIFO's open waits for a reader; a signal ends the wait.
		fd_ = ::open(target_.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
		if (fd_ < 0) {
			Throw(errno == EINTR ? "interrupted while it waited for a reader" : Reason(errno));
		}
	} else {
		std::string pattern = (replaced_.parent_path() / (replaced_.filename().native() + ".XXXXXX.part")).native();
		fd_ = ::mkostemps(pattern.data(), 5, O_CLOEXEC);
		if (fd_ < 0) {
			Throw(Reason(errno));
		}
		written_ = pattern;
		pending_slot_ = ClaimPendingSlot(written_);
		// A file replaced keeps its permissions; a new one gets what the
		// umask allows, as any created file does.
		::fchmod(fd_, identity ? (status.st_mode & 07777) : NewFileMode());
		if (caching == Caching::Direct) {
			direct_ = DirectWriter::Open(fd_);
		}
	}
	std::lock_guard lock(g_files_mutex);
	g_outputs.push_back(OpenOutput{this, target_.string(), replaced_.native(), identity});
}

OutputFile::~OutputFile()
{
	if (!committed_) {
		Abandon();
	}
}

void OutputFile::Write(const void* data, std::size_t bytes)
{
	if (direct_) {
		if (error_ == 0) {
			direct_->Append(data, bytes);
			written_bytes_ += bytes;
		}
		return;
	}
	const auto* p = static_cast<const char*>(data);
	while (bytes > 0 && error_ == 0 && fd_ >= 0) {
		const ssize_t done = ::write(fd_, p, bytes);
		if (done < 0) {
			if (errno != EINTR) {
				error_ = errno;
			}
			continue;
		}
		p += done;
		bytes -= static_cast<std::size_t>(done);
		written_bytes_ += static_cast<std::uint64_t>(done);
	}
	if (!in_place_ && fd_ >= 0 && written_bytes_ - flushing_from_ >= FlushStartBytes) {
		// The disk writes start as the data comes, not all at the final
		// fsync, which then has little left to wait for.
		::sync_file_range(fd_, static_cast<off_t>(flushing_from_), static_cast<off_t>(written_bytes_ - flushing_from_),
		                  SYNC_FILE_RANGE_WRITE);
		flushing_from_ = written_bytes_;
	}
}

void OutputFile::WriteAt(std::uint64_t offset, const void* data, std::size_t bytes)
{
	EndDirect();
	const auto* p = static_cast<const char*>(data);
	while (bytes > 0 && error_ == 0 && fd_ >= 0) {
		const ssize_t done = ::pwrite(fd_, p, bytes, static_cast<off_t>(offset));
		if (done < 0) {
			if (errno != EINTR) {
				error_ = errno;
			}
			continue;
		}
		p += done;
		offset += static_cast<std::uint64_t>(done);
		bytes -= static_cast<std::size_t>(done);
	}
}

std::ostream& OutputFile::stream()
{
	if (!stream_) {
		buffer_ = std::make_unique<Buffer>(*this);
		stream_ = std::make_unique<std::ostream>(buffer_.get());
	}
	return *stream_;
}

void OutputFile::Commit()
{
	if (committed_) {
		return;
	}
	if (stream_) {
		stream_->flush();
	}
	EndDirect();
	if (error_ != 0) {
		Throw(Reason(error_));
	}
	if (!in_place_ && ::fsync(fd_) != 0) {
		Throw(Reason(errno));
	}
	const int closed = ::close(fd_);
	fd_ = -1;
	if (closed != 0 && errno != EINTR) {
		Throw(Reason(errno));
	}
	if (!in_place_) {
		// What came to stand at the name meanwhile is replaced only if a
		// regular file.
		if (struct stat now{}; ::lstat(replaced_.c_str(), &now) == 0 && !S_ISREG(now.st_mode)) {
			Throw(std::string(KindOf(now.st_mode)) + " now");
		}
		if (::rename(written_.c_str(), replaced_.c_str()) != 0) {
			Throw(Reason(errno));
		}
	}
	committed_ = true;
	Close();
}

void OutputFile::Abandon()
{
	if (!in_place_ && !committed_ && !written_.empty()) {
		::unlink(written_.c_str());
	}
	Close();
}

// The bytes written past the cache all out; the file takes ordinary writes
// from here on.
void OutputFile::EndDirect()
{
	if (direct_) {
		const int error = direct_->Finish();
		direct_.reset();
		if (error_ == 0) {
			error_ = error;
		}
		// The writes past the cache went to their offsets; appends go on
		// after them.
		if (::lseek(fd_, static_cast<off_t>(written_bytes_), SEEK_SET) < 0 && error_ == 0) {
			error_ = errno;
		}
		flushing_from_ = written_bytes_;
	}
}

void OutputFile::Close()
{
	// The writer's thread stops before its file closes.
	direct_.reset();
	if (fd_ >= 0) {
		::close(fd_);
		fd_ = -1;
	}
	ReleasePendingSlot(pending_slot_);
	std::lock_guard lock(g_files_mutex);
	std::erase_if(g_outputs, [this](const OpenOutput& output) { return output.file == this; });
}

void OutputFile::Throw(const std::string& why)
{
	Abandon();
	throw std::runtime_error("cannot write " + target_.string() + ": " + why);
}

void AddRunInput(const fs::path& file, const std::string& what)
{
	struct stat status {};
	if (::stat(file.c_str(), &status) == 0) {
		std::lock_guard lock(g_files_mutex);
		g_inputs.push_back(RunInput{Identity{status.st_dev, status.st_ino}, what});
	}
}

void ClearRunInputs()
{
	std::lock_guard lock(g_files_mutex);
	g_inputs.clear();
}

void RemoveUnfinishedOutputs()
{
	for (PendingSlot& slot : g_pending) {
		if (slot.state.load() == SlotReady) {
			::unlink(slot.path);
		}
	}
}

} // namespace host
