// Output files against every kind of target: what is refused and why, and
// what the folder holds afterwards.

#include "host/output/output_file.h"
#include "tests/support/temp_path.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cctype>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace host {
namespace {

namespace fs = std::filesystem;

// On a FIFO this waits for a writer and then reads until the last one closes. On a missing file it
// gives an empty string.
std::string ReadText(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteText(const fs::path& path, const std::string& text)
{
	std::ofstream(path, std::ios::binary) << text;
}

// Names directly in the folder, without their order. A temporary file left behind shows up as one
// name too many.
std::set<std::string> Listing(const fs::path& folder)
{
	std::set<std::string> names;
	for (const auto& entry : fs::directory_iterator(folder)) {
		names.insert(entry.path().filename().string());
	}
	return names;
}

// How the case lets go of the file: by Commit, by Abandon, or by the destructor with neither
// called before it.
enum class End { Commit, Abandon, Destroy };

// One target and one way to end. A case with a refusal never needs its end, except where the
// refusal comes only with the writing.
struct Case {
	const char* name;
	// Makes the target in the folder and returns its name as given.
	std::function<fs::path(const fs::path& folder)> make;
	// Whether the format can go to something that cannot be sought in, such as a FIFO or a device.
	Streams streams = Streams::Yes;
	// Only the part after "cannot write <target>: " need be given here, as the test checks that
	// beginning itself.
	std::string refused; // part of the error; empty: accepted
	End end = End::Commit;
	// What the folder holds afterwards.
	std::set<std::string> listing;
	std::function<void(const fs::path& folder)> check = [](const fs::path&) {};
};

void PrintTo(const Case& c, std::ostream* out)
{
	*out << c.name;
}

// Mode 0640 is not what a new file gets under the common umask of 022, so a replacement made with
// default permissions would be noticed.
fs::path Old(const fs::path& folder)
{
	WriteText(folder / "out", "old");
	fs::permissions(folder / "out", fs::perms(0640));
	return folder / "out";
}

// Registers the file as one the run reads. The words given here come back in the refusal: "it is
// the module, which the run reads". The registration outlasts this call, so TearDown has to clear
// it.
fs::path Input(const fs::path& folder)
{
	WriteText(folder / "input", "input");
	AddRunInput(folder / "input", "the module");
	return folder / "input";
}

std::vector<Case> Cases()
{
	// Makes a check that one file has exactly this text. It captures copies, since the check runs
	// after Cases has returned.
	auto holds = [](const std::string& name, const std::string& text) {
		return [name, text](const fs::path& folder) { EXPECT_EQ(ReadText(folder / name), text); };
	};
	return {
	    {"absent",
	     [](const fs::path& f) { return f / "out"; },
	     Streams::No,
	     "",
	     End::Commit,
	     {"out"},
	     holds("out", "new")},
	    {"a regular file, replaced with its permissions",
	     Old,
	     Streams::No,
	     "",
	     End::Commit,
	     {"out"},
	     [](const fs::path& f) {
		     EXPECT_EQ(ReadText(f / "out"), "new");
		     EXPECT_EQ(fs::status(f / "out").permissions(), fs::perms(0640));
	     }},
	    {"a regular file, abandoned", Old, Streams::No, "", End::Abandon, {"out"}, holds("out", "old")},
	    {"a regular file, never committed", Old, Streams::No, "", End::Destroy, {"out"}, holds("out", "old")},
	    {"a link to a file: the link stays, its end is replaced",
	     [](const fs::path& f) {
		     WriteText(f / "end", "old");
		     // The target is relative, so the link finds "end" beside itself in the same folder.
		     fs::create_symlink("end", f / "link");
		     return f / "link";
	     },
	     Streams::No,
	     "",
	     End::Commit,
	     {"end", "link"},
	     [](const fs::path& f) {
		     EXPECT_TRUE(fs::is_symlink(f / "link"));
		     EXPECT_EQ(ReadText(f / "end"), "new");
	     }},
	    {"a link to nothing",
	     [](const fs::path& f) {
		     fs::create_symlink("nowhere", f / "link");
		     return f / "link";
	     },
	     Streams::Yes,
	     "a symbolic link to nothing",
	     End::Commit,
	     {"link"}},
	    {"a folder",
	     [](const fs::path& f) {
		     fs::create_directory(f / "out");
		     return f / "out";
	     },
	     Streams::Yes,
	     "it is a folder",
	     End::Commit,
	     {"out"}},
	    {"in a folder that does not exist",
	     [](const fs::path& f) { return f / "none" / "out"; },
	     Streams::Yes,
	     "no folder",
	     End::Commit,
	     {}},
	    {"a FIFO for a format that cannot stream",
	     [](const fs::path& f) {
		     ::mkfifo((f / "fifo").c_str(), 0600);
		     // There is no reader, so a blocking open for writing would hang the test; the refusal
		     // must not depend on one.
		     return f / "fifo";
	     },
	     Streams::No,
	     "it is a FIFO, and this format must be written to a regular file",
	     End::Commit,
	     {"fifo"}},
	    {"/dev/null", [](const fs::path&) { return fs::path("/dev/null"); }, Streams::Yes, "", End::Commit, {}},
	    {"/dev/null for a format that cannot stream",
	     [](const fs::path&) { return fs::path("/dev/null"); },
	     Streams::No,
	     "it is a device",
	     End::Commit,
	     {}},
	    {"/dev/full",
	     [](const fs::path&) { return fs::path("/dev/full"); },
	     Streams::Yes,
	     "No space left on device",
	     End::Commit,
	     {}},
	    {"an input of the run",
	     Input,
	     Streams::Yes,
	     "it is the module, which the run reads",
	     End::Commit,
	     {"input"},
	     holds("input", "input")},
	    {"a hard link to an input",
	     [](const fs::path& f) {
		     // Input runs first, as an argument of the call, because a hard link can be made only
		     // to a file that exists.
		     fs::create_hard_link(Input(f), f / "other");
		     return f / "other";
	     },
	     Streams::Yes,
	     "it is the module",
	     End::Commit,
	     {"input", "other"},
	     holds("input", "input")},
	    {"a symbolic link to an input",
	     [](const fs::path& f) {
		     // A symbolic link may be made before its target. By the time the output is opened,
		     // Input has created the file and the link leads to it.
		     fs::create_symlink("input", f / "link");
		     Input(f);
		     return f / "link";
	     },
	     Streams::Yes,
	     "it is the module",
	     End::Commit,
	     {"input", "link"},
	     holds("input", "input")},
	};
}

class OutputFileTest : public ::testing::TestWithParam<Case> {
protected:
	// The list of inputs lives outside the fixture, so without this a later test in the same
	// process would still meet this case's input.
	void TearDown() override { ClearRunInputs(); }
};

// Makes the target, writes "new" in two ways, ends as the case says, and only then looks at the
// error and the folder.
TEST_P(OutputFileTest, TargetIsWrittenSafelyOrRefused)
{
	const Case& c = GetParam();
	const fs::path folder = test_support::TempPath("folder");
	fs::remove_all(folder);
	fs::create_directories(folder);
	const fs::path target = c.make(folder);
	std::string error;
	// Covers opening, writing and ending together, because a refusal may come at different points:
	// /dev/full can be opened and fails only when bytes are written.
	try {
		// The file is destroyed when the try block is left, so the destructor's work is done
		// before the folder is listed.
		std::optional<OutputFile> file(std::in_place, target, c.streams);
		// The flush pushes "ne" out of the stream before Write adds "w", so that the bytes land in
		// order as "new".
		file->stream() << "ne" << std::flush;
		file->Write("w", 1);
		switch (c.end) {
		case End::Commit:
			file->Commit();
			break;
		case End::Abandon:
			file->Abandon();
			break;
		case End::Destroy:
			break;
		}
	} catch (const std::runtime_error& e) {
		error = e.what();
	}
	if (c.refused.empty()) {
		EXPECT_EQ(error, "");
	} else {
		// rfind at position 0 tests the beginning only. The message has to name the target as it
		// was given, not the file a link leads to.
		EXPECT_EQ(error.rfind("cannot write " + target.string() + ": ", 0), 0u) << error;
		EXPECT_NE(error.find(c.refused), std::string::npos) << error;
	}
	if (fs::exists(folder)) {
		// The whole folder is compared, so a leftover temporary file fails the case as surely as a
		// missing output.
		EXPECT_EQ(Listing(folder), c.listing);
	}
	c.check(folder);
}

INSTANTIATE_TEST_SUITE_P(Targets, OutputFileTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
	                         std::string name;
	                         for (const char c : std::string(param_info.param.name)) {
		                         name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
	                         }
	                         return name;
                         });

TEST(OutputFile, StreamsIntoAFifoInPlace)
{
	const fs::path fifo = test_support::TempPath("fifo");
	// mkfifo fails if the name is taken, for instance by an earlier run.
	fs::remove(fifo);
	ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
	std::string read;
	// The reader needs a thread of its own: opening a FIFO for writing waits until someone opens
	// it for reading, so one thread could not do both.
	std::thread reader([&] { read = ReadText(fifo); });
	{
		OutputFile file(fifo, Streams::Yes);
		EXPECT_TRUE(file.in_place());
		// More than the 65536 bytes a Linux pipe holds by default, so the write can finish only
		// while the reader drains it.
		file.stream() << std::string(100000, 'x');
		file.Commit();
	}
	// Must come after the block above, whose end closes the writing side. The reader sees the end
	// of the data only then, and after the join the string can be read without a race.
	reader.join();
	EXPECT_EQ(read.size(), 100000u);
	EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(OutputFile, OneNameIsOneOutputAtATime)
{
	const fs::path folder = test_support::TempPath("twice");
	fs::create_directories(folder);
	OutputFile first(folder / "out", Streams::Yes);
	try {
		// The extra "." makes a different text for the same file, so comparing the names as given
		// would not be enough.
		OutputFile second(folder / "." / "out", Streams::Yes);
		// Reached only if the constructor lets the second output through.
		ADD_FAILURE() << "a second output to one name";
	} catch (const std::runtime_error& error) {
		EXPECT_NE(std::string(error.what()).find("already an output of the run (as " + (folder / "out").string()),
		          std::string::npos)
		    << error.what();
	}
	// A device takes any number.
	OutputFile null1("/dev/null", Streams::Yes);
	OutputFile null2("/dev/null", Streams::Yes);
	first.Commit();
	// Once committed, the name is free again.
	OutputFile again(folder / "out", Streams::Yes);
	again.Commit();
	EXPECT_EQ(Listing(folder), std::set<std::string>{"out"});
}

TEST(OutputFile, ASignalHandlerRemovesWhatIsUnfinished)
{
	const fs::path folder = test_support::TempPath("signal");
	fs::create_directories(folder);
	OutputFile done(folder / "done", Streams::No);
	done.Commit();
	OutputFile open(folder / "open", Streams::No);
	// The two names are "done" and the temporary file of the output still open.
	ASSERT_EQ(Listing(folder).size(), 2u);
	// Called directly here, without a signal. The object stays alive afterwards, so its destructor
	// has to cope with a temporary file that is already gone.
	RemoveUnfinishedOutputs();
	EXPECT_EQ(Listing(folder), std::set<std::string>{"done"});
}

// A long stream written past the page cache: whole blocks, a part block at the
// end, writes at offsets into blocks already on disk and into the part block,
// and appends after them. Where the file system cannot (tmpfs), the same
// bytes go through the cache.
TEST(OutputFile, ADirectFileHoldsEveryByteInPlace)
{
	std::vector<fs::path> folders = {test_support::TempPath("direct")};
	// mkdtemp replaces the six X in place, so the string then holds the real name. The part is
	// skipped where /dev/shm is missing or refuses a folder.
	if (std::string memory = "/dev/shm/qolm-direct-XXXXXX"; fs::is_directory("/dev/shm") && ::mkdtemp(memory.data())) {
		folders.push_back(memory);
	}
	for (const fs::path& folder : folders) {
		SCOPED_TRACE(folder);
		fs::create_directories(folder);
		std::string expected;
		{
			OutputFile file(folder / "out.wav", Streams::Yes, Caching::Direct);
			// Pieces of odd sizes across several 1-MiB blocks.
			for (std::size_t piece = 1; expected.size() < (3u << 20) + 777; piece = piece * 7 % 100003 + 1) {
				// The sizes run 1, 8, 57, 400, 2801, 19608, 37254 and so on, never above 100003,
				// so the block boundaries fall at odd places within pieces.
				std::string bytes(piece, '\0');
				for (std::size_t i = 0; i < piece; ++i) {
					// The letters follow the offset in the file and repeat every 23 bytes. As 23
					// does not divide 1 MiB, a block written in another block's place would not
					// match.
					bytes[i] = static_cast<char>('a' + (expected.size() + i) % 23);
				}
				file.Write(bytes.data(), bytes.size());
				expected += bytes;
			}
			file.WriteAt(0, "HEAD", 4);
			expected.replace(0, 4, "HEAD");
			// Starts 2 bytes before the end of the first 1-MiB block, so "SP" belongs to that
			// block and "AN" to the next.
			file.WriteAt((1u << 20) - 2, "SPAN", 4);
			expected.replace((1u << 20) - 2, 4, "SPAN");
			// The file ends at least 777 and at most about 100780 bytes past 3 MiB, so these four
			// bytes lie in the fourth block, which is not full.
			file.WriteAt(expected.size() - 4, "TAIL", 4);
			expected.replace(expected.size() - 4, 4, "TAIL");
			// Has to land at the end of the file and not after the place of the last WriteAt.
			file.Write("END", 3);
			expected += "END";
			file.Commit();
		}
		EXPECT_EQ(Listing(folder), std::set<std::string>{"out.wav"});
		const std::string written = ReadText(folder / "out.wav");
		EXPECT_EQ(written.size(), expected.size());
		// A plain comparison, so that a failure does not print 3 MiB of text.
		EXPECT_TRUE(written == expected);
		fs::remove_all(folder);
	}
}

// A write the system refuses midway (here: past the largest file a process
// may write) is reported at the end, and no part of the file stays.
TEST(OutputFile, AFailedDirectWriteIsReported)
{
	const fs::path folder = test_support::TempPath("limited");
	fs::create_directories(folder);
	rlimit before{};
	ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
	// Passing the limit raises SIGXFSZ, which by default ends the process. Once it is ignored, the
	// write fails with EFBIG instead.
	const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
	rlimit limited = before;
	// Only the soft limit is lowered. The hard one stays, so the old value can be put back without
	// privileges.
	limited.rlim_cur = 2u << 20;
	ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
	std::string error;
	try {
		OutputFile file(folder / "out.wav", Streams::Yes, Caching::Direct);
		const std::string block(1u << 20, 'x');
		// Five blocks of 1 MiB against a limit of 2 MiB: the first two fit and the third goes past
		// it. The error may come from a Write or only from Commit, so both are inside the try.
		for (int i = 0; i < 5; ++i) {
			file.Write(block.data(), block.size());
		}
		file.Commit();
	} catch (const std::runtime_error& e) {
		error = e.what();
	}
	::setrlimit(RLIMIT_FSIZE, &before);
	// The limit and the handler belong to the whole process, so both are restored before any
	// check, for the sake of the tests that follow.
	std::signal(SIGXFSZ, old_handler);
	EXPECT_EQ(error, "cannot write " + (folder / "out.wav").string() + ": " + std::strerror(EFBIG));
	EXPECT_TRUE(Listing(folder).empty());
}

} // namespace
} // namespace host
