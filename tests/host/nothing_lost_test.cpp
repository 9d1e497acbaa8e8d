// The programs' files under every fault a user meets: outputs that are
// inputs, targets that are not regular files, runs that fail or are
// interrupted, two runs to one name, traces without bounds, data files that
// cannot be read or are ambiguous, files that are not modules. Each row is a
// command run in a folder of its own, its exit code, a part of the one line
// it prints, and what it leaves on disk.

#include "tests/music/fixture_module.h"
#include "tests/support/temp_path.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The build passes the folder in as a macro. The rows only copy from it or name it as an input,
// since it also holds the originals that the checks compare against.
const std::string Data = QOLM_DATA_DIR;
// In UTF-8 this character is the two bytes C2 A0. The data files have it between "QOLM" and "!",
// so a plain space in its place would name a file that does not exist.
const std::string Nbsp = "\u00A0";

std::string Bin(const std::string& program)
{
	return std::string(QOLM_BIN_DIR) + "/" + program;
}

// A file that is missing or cannot be opened reads as an empty string. A check against ""
// therefore cannot tell an empty file from an absent one, and rows that need absence use
// fs::exists.
std::string ReadText(const fs::path& path)
{
	std::ifstream in(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The stream is a temporary that closes at the end of the statement,
// so the bytes are in the file before a setup goes on.
void WriteText(const fs::path& path, const std::string& text)
{
	std::ofstream(path, std::ios::binary) << text;
}

// Goes from the highest byte down, shifting as it goes: 2C 01 00 00 gives 0x12C, which is 300.
// Nothing checks the range, so the caller must know that at + 3 lies inside the string.
std::uint32_t Le32(const std::string& bytes, std::size_t at)
{
	std::uint32_t value = 0;
	for (int i = 3; i >= 0; --i) {
		// Without the cast, a byte of 0x80 or more would be negative where char is signed, and its
		// sign bits would overwrite the bytes already gathered.
		value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
	}
	return value;
}

// A WAV whose header's sizes match its data, with some sound in it.
void ExpectWholeWav(const fs::path& path)
{
	const std::string bytes = ReadText(path);
	// Guards the reads at offsets 4 and 40 below. A failed ASSERT returns from this helper only;
	// the row's other checks still run.
	ASSERT_GT(bytes.size(), 44u) << path;
	EXPECT_EQ(bytes.substr(0, 4), "RIFF");
	// The size at 4 leaves out the first 8 bytes and the size at 40 leaves out the whole 44-byte
	// header: a file of 1044 bytes must say 1036 and 1000. A run that stopped without completing
	// its header fails here.
	EXPECT_EQ(Le32(bytes, 4), bytes.size() - 8) << path;
	EXPECT_EQ(Le32(bytes, 40), bytes.size() - 44) << path;
}

// An MP4 that ffprobe reads to a duration.
void ExpectWholeMp4(const fs::path& path)
{
	// The csv form with p=0 prints the bare number of seconds, without a section name. The path
	// stands in single quotes, so it must hold none itself.
	const std::string command = "ffprobe -v error -show_entries format=duration -of csv=p=0 '" + path.string() + "'";
	FILE* pipe = popen(command.c_str(), "r");
	ASSERT_NE(pipe, nullptr);
	// One byte is kept for the terminator, so at most 63 are read, which is ample for one number.
	char text[64] = "";
	const std::size_t n = std::fread(text, 1, sizeof text - 1, pipe);
	text[n] = '\0';
	EXPECT_EQ(pclose(pipe), 0) << path;
	// atof gives 0 for empty or non-numeric text, so a file without a readable duration fails here
	// too.
	EXPECT_GT(std::atof(text), 0.5) << path << ": " << text;
}

// No temporary file of an output is left in the folder or below it.
void ExpectNoPartials(const fs::path& folder)
{
	for (const auto& entry : fs::recursive_directory_iterator(folder)) {
		EXPECT_NE(entry.path().extension(), ".part") << entry.path();
	}
}

// Compares inside EXPECT_TRUE so that a failure prints the path and not the binary contents of
// both files.
void ExpectIntact(const fs::path& copy, const fs::path& original)
{
	EXPECT_TRUE(ReadText(copy) == ReadText(original)) << copy << " was changed";
}

// One case. The test body calls setup in an empty folder, runs the command it returns, checks code
// and says, then calls left on the same folder.
struct Row {
	std::string name;
	// Prepares the folder and returns the shell command to run in it.
	std::function<std::string(const fs::path& folder)> setup;
	// A run ended by a signal gives 128 plus its number: 143 for SIGTERM (15), 130 for SIGINT (2),
	// 129 for SIGHUP (1).
	int code;
	std::string says; // part of the one line on standard error; empty: none
	// The default checks nothing, for rows where the code and the message say it all.
	std::function<void(const fs::path& folder)> left = [](const fs::path&) {};
	// A signal ("INT", "TERM", "HUP") sent after `after` seconds.
	std::string signal = "";
	// Has no effect while signal is empty. It should be well short of the run's own length, or the
	// run ends by itself first.
	double after = 0;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in a failure;
// otherwise it would dump the bytes of the struct.
void PrintTo(const Row& row, std::ostream* out)
{
	*out << row.name;
}

// "data" is relative to the folder the command runs in, so a row using this has to call CopyShow
// first.
std::string Record(const std::string& arguments)
{
	return Bin("qolm-record") + " --data data --keys n@0 " + arguments;
}

std::string Replay(const std::string& arguments)
{
	return Bin("qolm-replay") + " " + arguments;
}

std::string Modplay(const std::string& arguments)
{
	return Bin("qolm-modplay") + " " + arguments;
}

// The show's data files in data/, and its module as m.mod.
void CopyShow(const fs::path& folder)
{
	fs::create_directories(folder / "data");
	for (const auto& entry : fs::directory_iterator(Data)) {
		// rfind with position 0 can match only at the start, so this is a prefix test: other files
		// in the source folder are left out.
		if (entry.path().filename().string().rfind("QOLM", 0) == 0) {
			fs::copy_file(entry.path(), folder / "data" / entry.path().filename());
		}
	}
	// A copy under a plain name that needs no quoting. A row may have it overwritten without harm
	// to the original, which ModuleIntact compares it with.
	fs::copy_file(Data + "/QOLM" + Nbsp + "!.003", folder / "m.mod");
}

// Relative to the row's folder, so it serves both as an argument and, joined to the folder, as the
// path to check. It takes a single digit: 3 gives the name ending in "!.003".
std::string DataFile(int digit)
{
	return "data/QOLM" + Nbsp + "!.00" + std::to_string(digit);
}

// Enough for the names used here, but a single quote within the text would end the quoting early.
std::string Quoted(const std::string& text)
{
	return "'" + text + "'";
}

// Makes a setup that writes the text to t.trace and replays it. The strings are captured by value
// because the setup runs long after this call has returned. Rows with preparation of their own
// call the result at once, as Trace(...)(f).
auto Trace(const std::string& text, const std::string& arguments)
{
	return [text, arguments](const fs::path& folder) {
		WriteText(folder / "t.trace", text);
		return Replay("t.trace " + arguments);
	};
}

// Held in a variable so that it can stand as a row's whole check or be called from a longer one.
auto ModuleIntact = [](const fs::path& folder) { ExpectIntact(folder / "m.mod", Data + "/QOLM" + Nbsp + "!.003"); };

// Each row lists its members in the order of Row: name, setup, code, says, left, signal, after.
// Members left off at the end keep their defaults, so a row with a signal must spell out left as
// well. Building the list touches no files; the setups run only with their tests.
std::vector<Row> Rows()
{
	// Numbers in a trace are hexadecimal: wait 1F4 is 500 ms, and the limit 927C0 is 600000 ms.
	// The row for a trace too long waits 600000 + 600000 + 599999 ms, one short of 30 minutes, so
	// that the retrace on its fifth line is what crosses the limit.
	const std::string tone = "mode 13\nretrace 2\nwait 1F4\n";
	return {
	    // Outputs that are inputs of the run.
	    {"modplay's WAV onto its module",
	     [](const fs::path& f) {
		     CopyShow(f);
		     return Modplay("--wav m.mod m.mod");
	     },
	     1, "qolm-modplay: cannot write m.mod: it is the module, which the run reads", ModuleIntact},
	    {"modplay's WAV onto its module through a symbolic link",
	     [](const fs::path& f) {
		     CopyShow(f);
		     // The link's target is relative to the link's own folder. The two names differ as
		     // text, so the run must find out what l.wav leads to before it writes.
		     fs::create_symlink("m.mod", f / "l.wav");
		     return Modplay("--wav l.wav m.mod");
	     },
	     1, "cannot write l.wav: it is the module",
	     [](const fs::path& f) {
		     ModuleIntact(f);
		     EXPECT_TRUE(fs::is_symlink(f / "l.wav"));
	     }},
	    {"modplay's WAV onto its module through a hard link",
	     [](const fs::path& f) {
		     CopyShow(f);
		     // A hard link has no target to follow: only the identity of the file on disk shows
		     // that both names are the module.
		     fs::create_hard_link(f / "m.mod", f / "h.wav");
		     return Modplay("--wav h.wav m.mod");
	     },
	     1, "cannot write h.wav: it is the module", ModuleIntact},
	    {"record's audio onto a data file",
	     [](const fs::path& f) {
		     CopyShow(f);
		     return Record("--until 0.1 --audio " + Quoted(DataFile(3)));
	     },
	     1, "cannot write " + DataFile(3) + ": it is the show's data file QOLM" + Nbsp + "!.003, which the run reads",
	     [](const fs::path& f) { ExpectIntact(f / DataFile(3), Data + "/QOLM" + Nbsp + "!.003"); }},
	    {"record's video onto a data file",
	     [](const fs::path& f) {
		     CopyShow(f);
		     return Record("--until 0.1 --size 64x48 --video " + Quoted(DataFile(1)));
	     },
	     1, "cannot write " + DataFile(1) + ": it is the show's data file",
	     [](const fs::path& f) { ExpectIntact(f / DataFile(1), Data + "/QOLM" + Nbsp + "!.001"); }},
	    {"record's frame log onto a data file through a link",
	     [](const fs::path& f) {
		     CopyShow(f);
		     // The frame log is plain text and could go to many kinds of target, yet the rule
		     // about inputs holds for it as for audio and video.
		     fs::create_symlink(DataFile(4), f / "f.log");
		     return Record("--until 0.1 --frame-log f.log");
	     },
	     1, "cannot write f.log: it is the show's data file",
	     [](const fs::path& f) { ExpectIntact(f / DataFile(4), Data + "/QOLM" + Nbsp + "!.004"); }},
	    {"replay's port log onto its trace", Trace(tone, "--port-log t.trace"), 1,
	     "cannot write t.trace: it is the trace, which the run reads",
	     [tone](const fs::path& f) { EXPECT_EQ(ReadText(f / "t.trace"), tone); }},
	    {"replay's picture onto its trace", Trace("mode 13\nretrace 1\npng t.trace\n", ""), 1,
	     "qolm-replay: t.trace:3: cannot write t.trace: it is the trace",
	     [](const fs::path& f) { EXPECT_EQ(ReadText(f / "t.trace"), "mode 13\nretrace 1\npng t.trace\n"); }},
	    {"record's audio and video to one name",
	     [](const fs::path& f) {
		     CopyShow(f);
		     return Record("--until 0.1 --size 64x48 --audio a.out --video a.out");
	     },
	     1, "cannot write a.out: it is already an output of the run (as a.out)",
	     [](const fs::path& f) { EXPECT_FALSE(fs::exists(f / "a.out")); }},

	    // Targets that are not regular files.
	    {"record's video to /dev/null",
	     [](const fs::path& f) {
		     CopyShow(f);
		     return Record("--until 0.1 --size 64x48 --video /dev/null");
	     },
	     1, "cannot write /dev/null: it is a device, and this format must be written to a regular file"},
	    {"record's video to a FIFO",
	     [](const fs::path& f) {
		     CopyShow(f);
		     ::mkfifo((f / "v.mp4").c_str(), 0600);
		     // Nobody reads this FIFO, so an ordinary blocking open for writing would hang the
		     // row. The refusal has to come before such an open.
		     return Record("--until 0.1 --size 64x48 --video v.mp4");
	     },
	     1, "cannot write v.mp4: it is a FIFO", [](const fs::path& f) { EXPECT_TRUE(fs::is_fifo(f / "v.mp4")); }},
	    {"replay's audio into a FIFO that is read",
	     [tone](const fs::path& f) {
		     WriteText(f / "t.trace", tone);
		     ::mkfifo((f / "fifo").c_str(), 0600);
		     // The reader starts first, in the background, because a FIFO's writer waits for one.
		     // The replay's status is saved before the wait, so that the script returns it and not
		     // cat's, and the wait makes sure got.wav is complete before it is checked.
		     return "cat fifo > got.wav & reader=$!; " + Replay("t.trace --audio fifo") +
		            "; status=$?; wait $reader; exit $status";
	     },
	     0, "",
	     [](const fs::path& f) {
		     EXPECT_TRUE(fs::is_fifo(f / "fifo"));
		     const std::string got = ReadText(f / "got.wav");
		     EXPECT_EQ(got.substr(0, 4), "RIFF");
		     // Half a second, the trace's wait of 500 ms, at 48000 frames of 4 bytes is 96000
		     // bytes after the header. The sizes in the header are not checked, since a FIFO
		     // cannot be sought back in to fill them in at the end.
		     EXPECT_GT(got.size(), 44u + 4 * 48000 / 2);
	     }},
	    {"replay's audio to /dev/full", Trace(tone, "--audio /dev/full"), 1,
	     "cannot write /dev/full: No space left on device"},
	    {"replay's event log to /dev/full", Trace(tone, "--event-log /dev/full"), 1,
	     "cannot write /dev/full: No space left on device"},
	    {"replay's audio to a folder",
	     [tone](const fs::path& f) {
		     fs::create_directory(f / "a.wav");
		     return Trace(tone, "--audio a.wav")(f);
	     },
	     1, "cannot write a.wav: it is a folder"},
	    {"replay's audio over a file through a link",
	     [tone](const fs::path& f) {
		     WriteText(f / "end.wav", "old");
		     // A rename onto a.wav itself would replace the link by a file. The check wants the
		     // link kept and the new sound in end.wav.
		     fs::create_symlink("end.wav", f / "a.wav");
		     return Trace(tone, "--audio a.wav")(f);
	     },
	     0, "",
	     [](const fs::path& f) {
		     EXPECT_TRUE(fs::is_symlink(f / "a.wav"));
		     ExpectWholeWav(f / "end.wav");
	     }},
	    {"replay's audio to a link to nothing",
	     [tone](const fs::path& f) {
		     fs::create_symlink("nowhere.wav", f / "a.wav");
		     return Trace(tone, "--audio a.wav")(f);
	     },
	     1, "cannot write a.wav: it is a symbolic link to nothing",
	     [](const fs::path& f) { EXPECT_FALSE(fs::exists(f / "nowhere.wav")); }},

	    // A failed run leaves what it had not finished as it was.
	    {"record with a picture that cannot be written",
	     [](const fs::path& f) {
		     CopyShow(f);
		     // A folder with the very name of the picture makes that write fail, even when the
		     // tests run as root.
		     fs::create_directories(f / "png" / "frame-0.25.png");
		     // An old file shows that the failed run put nothing in its place. The video and the
		     // frame log had no earlier file, so for them the same rule means that none may
		     // appear.
		     WriteText(f / "a.wav", "old");
		     return Record("--until 1 --png png --png-at 0.25 --audio a.wav --video v.mp4 --size 64x48 "
		                   "--frame-log f.log");
	     },
	     1, "cannot write png/frame-0.25.png: it is a folder",
	     [](const fs::path& f) {
		     EXPECT_EQ(ReadText(f / "a.wav"), "old");
		     EXPECT_FALSE(fs::exists(f / "v.mp4"));
		     EXPECT_FALSE(fs::exists(f / "f.log"));
	     }},
	    {"replay with a bad line after some output",
	     [](const fs::path& f) {
		     WriteText(f / "a.wav", "old");
		     return Trace("mode 13\nwait 100\nbogus 1\n", "--audio a.wav --frame-log f.log")(f);
	     },
	     1, "t.trace:3: unknown operation \"bogus\"",
	     [](const fs::path& f) {
		     EXPECT_EQ(ReadText(f / "a.wav"), "old");
		     EXPECT_FALSE(fs::exists(f / "f.log"));
	     }},

	    // Signals: each output finished up to that instant, one line, 128 + the signal.
	    {"modplay's WAV at SIGTERM",
	     [](const fs::path& f) {
		     CopyShow(f);
		     // Half an hour of sound, so that the run is still at work when the signal comes after
		     // one second.
		     return Modplay("--seconds 1800 --wav out.wav m.mod >/dev/null");
	     },
	     143, "qolm-modplay: interrupted by SIGTERM at ",
	     [](const fs::path& f) {
		     ExpectWholeWav(f / "out.wav");
		     // The instant in the middle of the line differs from run to run, so says covers the
		     // text before it and this the text after it. "err" is where the test body sends
		     // standard error.
		     EXPECT_NE(ReadText(f / "err").find("; out.wav holds the run up to there"), std::string::npos);
	     },
	     "TERM", 1},
	    {"record's audio, video and event log at SIGINT",
	     [](const fs::path& f) {
		     CopyShow(f);
		     return Record("--until 600 --audio a.wav --video v.mp4 --size 64x48 --event-log e.log");
	     },
	     130, "qolm-record: interrupted by SIGINT at ",
	     [](const fs::path& f) {
		     ExpectWholeWav(f / "a.wav");
		     ExpectWholeMp4(f / "v.mp4");
		     const std::string events = ReadText(f / "e.log");
		     // Stops this check before back(), which is undefined on an empty string.
		     ASSERT_FALSE(events.empty());
		     // The log must end with a whole line, not one cut off where the signal fell.
		     EXPECT_EQ(events.back(), '\n');
		     EXPECT_NE(ReadText(f / "err").find("; e.log, a.wav and v.mp4 hold the run up to there"),
		               std::string::npos);
	     },
	     "INT", 3},
	    {"replay's audio at SIGHUP", Trace("mode 13\nwait 927C0\nwait 927C0\n", "--audio a.wav"), 129,
	     "qolm-replay: interrupted by SIGHUP at ", [](const fs::path& f) { ExpectWholeWav(f / "a.wav"); }, "HUP", 0.5},
	    {"record at a second SIGINT while its port log is stuck: ended at once",
	     [](const fs::path& f) {
		     // The script sends the signals itself, so the row's signal stays empty and the script
		     // is not replaced by its first command. A shell without job control starts background
		     // commands with SIGINT ignored, so the program has to install its handler whatever it
		     // inherits. The reader is killed at the end so that it does not outlive the row by
		     // half a minute.
		     CopyShow(f);
		     ::mkfifo((f / "fifo").c_str(), 0600);
		     // The FIFO is opened for reading and never read: the log's
		     // writes wait, and the first signal cannot end the run.
		     return "sleep 30 < fifo & holder=$!; " +
		            Record("--until 600 --port-log fifo --audio a.wav --video v.mp4 --size 64x48") +
		            " & run=$!; sleep 1; kill -INT $run; sleep 0.5; kill -INT $run; wait $run; status=$?; "
		            "kill $holder; exit $status";
	     },
	     130, "qolm-record: interrupted again: the outputs not yet finished are removed",
	     [](const fs::path& f) {
		     EXPECT_FALSE(fs::exists(f / "a.wav"));
		     EXPECT_FALSE(fs::exists(f / "v.mp4"));
	     }},

	    {"replay waiting for a FIFO's reader at SIGINT",
	     [tone](const fs::path& f) {
		     ::mkfifo((f / "fifo").c_str(), 0600);
		     // No one ever opens the FIFO for reading, so the signal finds the run waiting for a
		     // reader. The frame log asked for beside it must not be left behind.
		     return Trace(tone, "--frame-log f.log --audio fifo")(f);
	     },
	     130, "qolm-replay: cannot write fifo: interrupted while it waited for a reader",
	     [](const fs::path& f) { EXPECT_FALSE(fs::exists(f / "f.log")); }, "INT", 1.5},

	    // Two runs to one name: each finishes a whole file, the last rename wins.
	    {"two replays to one WAV at once",
	     [tone](const fs::path& f) {
		     // The extra 2000 is 8192 ms of emulated time, which gives the two runs more time to
		     // overlap.
		     WriteText(f / "t.trace", tone + "wait 2000\n");
		     const std::string run = Replay("t.trace --audio out.wav");
		     // Each process is waited for by its number, since a bare wait returns 0 whatever the
		     // runs did. The joined waits give 0 only if both runs succeed.
		     return run + " & first=$!; " + run + " & second=$!; wait $first && wait $second";
	     },
	     0, "", [](const fs::path& f) { ExpectWholeWav(f / "out.wav"); }},
	    {"two records to one video at once",
	     [](const fs::path& f) {
		     CopyShow(f);
		     const std::string run = Record("--until 3 --size 64x48 --video v.mp4");
		     return run + " & first=$!; " + run + " & second=$!; wait $first && wait $second";
	     },
	     0, "", [](const fs::path& f) { ExpectWholeMp4(f / "v.mp4"); }},

	    // The trace's bounds.
	    {"a trace line too long", Trace(std::string(5000, 'a'), ""), 1,
	     "t.trace:1: the line is longer than 4096 bytes"},
	    {"/dev/zero as the trace", [](const fs::path&) { return Replay("/dev/zero"); }, 1,
	     "cannot read /dev/zero: it is a device"},
	    {"a folder as the trace",
	     [](const fs::path& f) {
		     fs::create_directory(f / "sub");
		     return Replay("sub");
	     },
	     1, "cannot read sub: it is a folder"},
	    {"a wait too long", Trace("wait FFFFFFFF\n", ""), 1,
	     "t.trace:1: milliseconds FFFFFFFF is out of range (at most 927C0)"},
	    {"a trace too long", Trace("wait 927C0\nwait 927C0\nwait 927BF\nmode 13\nretrace 1\n", "--frame-log f.log"), 1,
	     "t.trace:5: the trace runs past its limit of 30 minutes of emulated time",
	     [](const fs::path& f) { EXPECT_FALSE(fs::exists(f / "f.log")); }},
	    {"a trace's output to a full standard output", Trace("in8 60\n", ">/dev/full"), 1,
	     "cannot write the standard output"},
	    {"a FIFO as the trace",
	     [](const fs::path& f) {
		     ::mkfifo((f / "t.trace").c_str(), 0600);
		     // Either side may come first: opening a FIFO waits for the other end. The output goes
		     // to a file in the row's folder so that the check can compare it.
		     return "printf 'in8 60\\n' > t.trace & " + Replay("t.trace > out.txt");
	     },
	     0, "", [](const fs::path& f) { EXPECT_EQ(ReadText(f / "out.txt"), "00\n"); }},

	    // Data files.
	    {"an unreadable data file",
	     [](const fs::path& f) {
		     CopyShow(f);
		     // Only this file loses its permissions. The run's own out and err are opened by the
		     // outer shell before the change of user, so they can still be written.
		     fs::permissions(f / DataFile(5), fs::perms::none);
		     // Root reads any file: the run is made as nobody.
		     return std::string(::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "") +
		            Record("--until 0.1");
	     },
	     0,
	     "qolm-record: QOLM" + Nbsp +
	         "!.005 in data cannot be read (Permission denied): the leaflet's background "
	         "shows black"},
	    {"two data files whose names differ in case",
	     [](const fs::path& f) {
		     CopyShow(f);
		     // Needs a file system that tells case apart; on another the two names are one file
		     // and copy_file throws.
		     fs::copy_file(f / DataFile(2), f / ("data/qolm" + Nbsp + "!.002"));
		     return Record("--until 0.1");
	     },
	     0,
	     "qolm-record: QOLM" + Nbsp + "!.002 in data is found as QOLM" + Nbsp + "!.002 and also as qolm" + Nbsp +
	         "!.002: the show reads QOLM" + Nbsp + "!.002"},
	    {"a data module that is not a module",
	     [](const fs::path& f) {
		     CopyShow(f);
		     // The letter x is 120, and it fills the byte that holds sample 1's volume, hence the
		     // "volume 120" in the message.
		     WriteText(f / DataFile(3), std::string(3000, 'x'));
		     return Record("--until 0.1");
	     },
	     0,
	     "QOLM" + Nbsp +
	         "!.003 in data is not a module (sample 1 has volume 120, above 64): the show loads it all "
	         "the same"},

	    // Files that are not modules, and one of the 15-sample layout that is.
	    {"modplay's text file",
	     [](const fs::path& f) {
		     std::string text;
		     // Each line has 32 bytes, so the loop stops at exactly 4000. In a module, sample 1's
		     // volume is the byte at 20 + 22 + 2 + 1 = 45. That is byte 13 of the second line, an
		     // "o", whose code is the 111 of the message.
		     while (text.size() < 4000) {
			     text += "root:x:0:0:root:/root:/bin/bash\n";
		     }
		     WriteText(f / "t.txt", text);
		     return Modplay("--wav out.wav t.txt");
	     },
	     1, "qolm-modplay: t.txt is not a module (sample 1 has volume 111, above 64)",
	     [](const fs::path& f) { EXPECT_FALSE(fs::exists(f / "out.wav")); }},
	    {"modplay's picture",
	     [](const fs::path&) { return Modplay("--wav out.wav " + Quoted(Data + "/QOLM" + Nbsp + "!.001")); }, 1,
	     "is not a module (", [](const fs::path& f) { EXPECT_FALSE(fs::exists(f / "out.wav")); }},
	    {"modplay's 15-sample module",
	     [](const fs::path& f) {
		     music_test::FixtureModule old("");
		     old.Sample(1, music_test::Plain(100)).Put(0, 0, 0, music_test::Cell{1, 428, 0, 0});
		     old.Write(f / "old.mod");
		     return Modplay("--wav out.wav old.mod >/dev/null");
	     },
	     0, "", [](const fs::path& f) { ExpectWholeWav(f / "out.wav"); }},
	};
}

class NothingLostTest : public ::testing::TestWithParam<Row> {};

// Runs one row: an empty folder, the script from setup, the command under a shell, then code,
// message and remains. These are EXPECTs, so a wrong exit code does not hide what was left on
// disk.
TEST_P(NothingLostTest, ExitCodeMessageAndWhatIsLeft)
{
	const Row& row = GetParam();
	const fs::path folder = test_support::TempPath("run");
	// The remains of an earlier run would upset setups that create links, FIFOs or copies, all of
	// which need their names free.
	fs::remove_all(folder);
	fs::create_directories(folder);
	// A signal goes to the program itself: the script becomes it. timeout
	// sends it twice, to the program and to its process group, as a
	// supervisor may: the program takes the two as one.
	WriteText(folder / "run.sh", (row.signal.empty() ? "" : "exec ") + row.setup(folder) + "\n");
	// With --preserve-status, timeout passes on the program's own code instead of its usual 124. A
	// row with INT and 3 gives "timeout --preserve-status -s INT 3.000000 ".
	const std::string timeout =
	    row.signal.empty() ? "" : "timeout --preserve-status -s " + row.signal + " " + std::to_string(row.after) + " ";
	// The cd makes the relative names of the rows, and those in the messages, refer to this
	// folder. Standard input is empty, so no program can wait for a terminal.
	const std::string shell = "cd '" + folder.string() + "' && " + timeout + "sh run.sh </dev/null >out 2>err";
	const int status = std::system(shell.c_str());
	// The shell's wait status is not the exit code itself. If the shell did not exit normally the
	// code is -1, which no row expects.
	const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	const std::string err = ReadText(folder / "err");
	EXPECT_EQ(code, row.code) << err;
	if (row.says.empty()) {
		EXPECT_EQ(err, "");
	} else {
		EXPECT_NE(err.find(row.says), std::string::npos) << err;
		// A second line fails the row even when the right message is there, so a new warning in a
		// program may show up here first.
		EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
	}
	row.left(folder);
	ExpectNoPartials(folder);
}

// Test names may hold only letters, digits and underscores: "modplay's picture" becomes
// modplay_s_picture. Two rows whose names differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Rows, NothingLostTest, ::testing::ValuesIn(Rows()),
                         [](const ::testing::TestParamInfo<Row>& param_info) {
	                         std::string name;
	                         for (const char c : param_info.param.name) {
		                         // The names are passed as unsigned char because isalnum is
		                         // undefined for negative values.
		                         name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
	                         }
	                         return name;
                         });

} // namespace
