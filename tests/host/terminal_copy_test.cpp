#include "host/output/terminal_copy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace host {
namespace {

struct FileCloser {
	void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string Contents(std::FILE* file)
{
	std::string text;
	std::rewind(file);
	for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
		text += static_cast<char>(c);
	}
	std::fseek(file, 0, SEEK_END); // the copy writes on at the end
	return text;
}

// The copy breaks lines where the 80-column screen wraps them, and ends an
// open line at a mode set, at the program's exit and at its own end.
TEST(TerminalCopy, FollowsTheScreensLinesAndEndsTheOpenOne)
{
	const std::unique_ptr<std::FILE, FileCloser> out(std::tmpfile());
	ASSERT_TRUE(out);
	{
		platform::Pc pc;
		TerminalCopy terminal(pc, out.get());
		pc.DosPrint("Prompt\xFA-=>$");
		EXPECT_EQ(Contents(out.get()), "Prompt\u00B7-=>");
		pc.BiosSetMode(0x03);
		pc.DosPrint((std::string(85, 'a') + "\r\nnext$").c_str());
		try {
			pc.DosTerminate(0);
		} catch (const platform::ProgramExit&) {
		}
		pc.DosPrint("stopped mid-line$");
	}
	EXPECT_EQ(Contents(out.get()),
	          "Prompt\u00B7-=>\n" + std::string(80, 'a') + "\n" + std::string(5, 'a') + "\r\nnext\nstopped mid-line\n");
}

} // namespace
} // namespace host
