#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace frontends {

// The exit codes every program shares; a program adds its own above 2.
constexpr int ExitSuccess = 0;
constexpr int ExitFailure = 1; // with one line on standard error saying what failed and why
constexpr int ExitUsage = 2;   // with one line saying what is wrong and "try --help"

// A command line the program cannot run: what is wrong, in a few words.
struct UsageError : std::runtime_error {
	using std::runtime_error::runtime_error;
};

// A program's command line: its options and operands, each with the text
// that --help shows, and the exit codes it documents. Every program takes
// --help and --version. Options take their value as "--name VALUE" or
// "--name=VALUE"; "--" ends the options.
class CommandLine {
public:
	// `synopsis` follows the program's name in the usage line ("[options]
	// FILE"); `summary` says what the program does.
	CommandLine(std::string program, std::string synopsis, std::string summary);

	// An option without a value.
	void Flag(std::string name, std::string help, std::function<void()> take);
	// An option with a value, shown as "--name VALUE_NAME". `take` may
	// throw std::invalid_argument or UsageError to refuse the value.
	void Value(std::string name, std::string value_name, std::string help,
	           std::function<void(const std::string&)> take);
	// The arguments that are not options, in order. Without it, one is a
	// usage error.
	void Operands(std::function<void(const std::string&)> take);
	// A paragraph of --help after the options.
	void Note(std::string text);
	// An exit code the program has beyond 0, 1 and 2.
	void ExitCode(int code, std::string meaning);

	// Reads the arguments. Returns the exit code when the program has done
	// its work (--help, --version), nothing when it goes on; throws
	// UsageError.
	std::optional<int> Parse(int argc, char** argv);

	std::string Help() const;
	const std::string& program() const { return program_; }

private:
	struct Option {
		std::string name;
		std::string value_name; // empty for a flag
		std::string help;
		std::function<void(const std::string&)> take;
	};

	const Option* Find(const std::string& name) const;

	std::string program_;
	std::string synopsis_;
	std::string summary_;
	std::vector<Option> options_;
	std::function<void(const std::string&)> operands_;
	std::vector<std::string> notes_;
	std::vector<std::pair<int, std::string>> exit_codes_;
};

// "PROGRAM VERSION" and, for a build from a git checkout, "(commit HASH)".
std::string VersionLine(const std::string& program);

} // namespace frontends
