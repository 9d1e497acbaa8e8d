#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace frontends {

// One line of progress on standard error, drawn over itself, when standard
// error is a terminal (and nothing otherwise): qolm-record's progress bar,
// qolm-modplay's song position.
class StatusLine {
public:
	static constexpr auto Interval = std::chrono::milliseconds(100);

	StatusLine();
	~StatusLine() { Clear(); }
	StatusLine(const StatusLine&) = delete;
	StatusLine& operator=(const StatusLine&) = delete;

	bool shown() const { return shown_; }
	// Whether Interval has passed since the line was last drawn (and it is shown).
	bool Due() const;
	void Draw(const std::string& text);
	// Leaves the terminal's line empty for what follows.
	void Clear();

private:
	bool shown_;
	bool drawn_ = false;
	std::chrono::steady_clock::time_point last_;
};

// The line a run ends with: the files it wrote, and `emulated` seconds of
// `what` ("the show") against the host seconds they took.
std::string ClosingLine(const std::vector<std::string>& written, const char* what, double emulated, double host);

} // namespace frontends
