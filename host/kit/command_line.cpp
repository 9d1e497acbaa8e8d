/*
 * Parses a program's arguments against options registered beforehand, and builds the help text
 * from the same records. Flag and Value both store an Option with a handler, so Parse only finds
 * the name, settles the value and calls the handler at once, in command-line order. Registration
 * must therefore be complete before Parse runs. Help lays out each entry through Wrapped, which
 * keeps the columns aligned.
 */
#include "host/kit/command_line.h"

#include "host/kit/version.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace frontends {
namespace {

constexpr std::size_t HelpWidth = 79;
constexpr std::size_t OptionColumn = 22;

// `text` in lines of at most HelpWidth, each after `indent` spaces; the
// first line goes on after `lead` (which may be as long as the indent).
// Line breaks in the text, and the spaces that start a line, are kept.
std::string Wrapped(const std::string& lead, std::size_t indent, const std::string& text)
{
	std::string out = lead;
	std::size_t column = lead.size();
	// A lead that reaches the indent gets a line of its own and the text starts below it. An empty
	// lead never causes this break, even with indent 0.
	if (!lead.empty() && column >= indent && !text.empty()) {
		out += '\n';
		column = 0;
	}
	std::istringstream paragraphs(text);
	bool first_line = true;
	for (std::string paragraph; std::getline(paragraphs, paragraph);) {
		if (!first_line) {
			out += '\n';
			column = 0;
		}
		first_line = false;
		// A line that starts with spaces keeps them, on each line it wraps to.
		const std::size_t line_indent = indent + std::min(paragraph.find_first_not_of(' '), paragraph.size());
		// Reading word by word shrinks runs of spaces inside a line to one.
		std::istringstream words(paragraph);
		bool line_empty = true;
		for (std::string word; words >> word;) {
			// At column 70 a word of 8 characters still fits (70 + 1 + 8 = 79) and one of 9 wraps.
			// The first word on a line is placed whatever its length, so an overlong word sticks
			// out instead of leaving an empty line.
			if (!line_empty && column + 1 + word.size() > HelpWidth) {
				out += '\n';
				column = 0;
				line_empty = true;
			}
			// Pads from the end of the lead on the first line and from column 0 on wrapped ones: a
			// lead of 10 with indent 22 gets 12 spaces.
			if (column < line_indent) {
				out.append(line_indent - column, ' ');
				column = line_indent;
			}
			if (!line_empty) {
				out += ' ';
				++column;
			}
			out += word;
			column += word.size();
			line_empty = false;
		}
	}
	return out + '\n';
}

} // namespace

CommandLine::CommandLine(std::string program, std::string synopsis, std::string summary)
    : program_(std::move(program)), synopsis_(std::move(synopsis)), summary_(std::move(summary))
{
}

void CommandLine::Flag(std::string name, std::string help, std::function<void()> take)
{
	// The empty value name is what marks a flag for Parse and Help; the wrapper drops the empty
	// string Parse passes.
	options_.push_back(
	    Option{std::move(name), "", std::move(help), [take = std::move(take)](const std::string&) { take(); }});
}

void CommandLine::Value(std::string name, std::string value_name, std::string help,
                        std::function<void(const std::string&)> take)
{
	options_.push_back(Option{std::move(name), std::move(value_name), std::move(help), std::move(take)});
}

void CommandLine::Operands(std::function<void(const std::string&)> take)
{
	operands_ = std::move(take);
}

void CommandLine::Note(std::string text)
{
	notes_.push_back(std::move(text));
}

void CommandLine::ExitCode(int code, std::string meaning)
{
	exit_codes_.emplace_back(code, std::move(meaning));
}

const CommandLine::Option* CommandLine::Find(const std::string& name) const
{
	// With a name registered twice, the first one wins.
	for (const Option& option : options_) {
		if (option.name == name) {
			return &option;
		}
	}
	return nullptr;
}

std::optional<int> CommandLine::Parse(int argc, char** argv)
{
	bool options_ended = false;
	for (int i = 1; i < argc; ++i) {
		std::string arg = argv[i];
		// A lone "-" is an operand, and so is everything after "--".
		const bool is_option = !options_ended && arg.size() > 1 && arg[0] == '-';
		if (!is_option) {
			if (!operands_) {
				throw UsageError("unexpected argument \"" + arg + "\"");
			}
			operands_(arg);
			continue;
		}
		if (arg == "--") {
			options_ended = true;
			continue;
		}
		// Handlers of earlier arguments have already run by now; later arguments are not looked
		// at.
		if (arg == "--help" || arg == "-h") {
			std::fputs(Help().c_str(), stdout);
			return ExitSuccess;
		}
		if (arg == "--version") {
			std::puts(VersionLine(program_).c_str());
			return ExitSuccess;
		}
		std::optional<std::string> inline_value;
		// Only names with two dashes are split, at the first "=": "--out=a=b" gives the value
		// "a=b". "--out=" gives an empty value, which still counts as given.
		if (const std::size_t eq = arg.find('='); arg.rfind("--", 0) == 0 && eq != std::string::npos) {
			inline_value = arg.substr(eq + 1);
			arg.resize(eq);
		}
		const Option* option = Find(arg);
		if (!option) {
			throw UsageError("unknown option " + arg);
		}
		std::string value;
		if (option->value_name.empty()) {
			if (inline_value) {
				throw UsageError(arg + " takes no value");
			}
		} else if (inline_value) {
			value = *inline_value;
		} else if (i + 1 < argc) {
			// The next argument is taken as the value even if it starts with a dash, and the loop
			// then skips it.
			value = argv[++i];
		} else {
			throw UsageError(arg + " needs a value (" + option->value_name + ")");
		}
		// A handler refuses a value by throwing; std::invalid_argument becomes a UsageError with
		// the same text.
		try {
			option->take(value);
		} catch (const UsageError&) {
			throw;
		} catch (const std::invalid_argument& error) {
			throw UsageError(error.what());
		}
	}
	return std::nullopt;
}

std::string CommandLine::Help() const
{
	std::string text = "usage: " + program_ + " " + synopsis_ + "\n";
	text += Wrapped("", 0, summary_);
	text += "\nOptions:\n";
	auto add = [&text](const std::string& name, const std::string& value_name, const std::string& help) {
		const std::string lead = "  " + name + (value_name.empty() ? "" : " " + value_name) + "  ";
		text += Wrapped(lead, OptionColumn, help);
	};
	for (const Option& option : options_) {
		add(option.name, option.value_name, option.help);
	}
	// These two are answered by Parse itself and are not in options_, so they are added by hand.
	add("--help", "", "show this text and exit");
	add("--version", "", "show the version and exit");
	for (const std::string& note : notes_) {
		text += '\n' + Wrapped("", 0, note);
	}
	text += "\nExit codes:\n";
	std::vector<std::pair<int, std::string>> codes = {
	    {ExitSuccess, "done"},
	    {ExitFailure, "failed; one line on standard error says what and why"},
	    {ExitUsage, "the command line is wrong; one line says what"},
	};
	// The program's own codes follow in the order they were registered, without sorting.
	codes.insert(codes.end(), exit_codes_.begin(), exit_codes_.end());
	for (const auto& [code, meaning] : codes) {
		// Column 7 leaves a gap after one-digit codes (3 characters with the lead) and three-digit
		// ones (5).
		text += Wrapped("  " + std::to_string(code), 7, meaning);
	}
	return text;
}

std::string VersionLine(const std::string& program)
{
	std::string line = program + " " + BuildVersion();
	if (const std::string commit = BuildCommit(); !commit.empty()) {
		line += " (commit " + commit + ")";
	}
	return line;
}

} // namespace frontends
