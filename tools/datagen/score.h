#pragma once

// The text score of the module: samples, reusable tracks of 64 rows, patterns of four tracks
// and the order list.
//
//   title "name"                       song title (at most 20 characters)
//   sample N kind "name" vol V [fine F] sample slot N (1..31) made by the synthesiser
//   alias NAME tokens                  a name for a token, e.g. "alias K C-3:1"
//   riff NAME tokens with @1 @2 ...     a token list with parameters, used as NAME(a,b)
//                                      or, without parameters, as NAME
//   track NAME [SAMPLE]                tokens on the following lines up to "end", 64 rows;
//                                      notes without ":sample" use SAMPLE
//   level NAME SOURCE VOLUME           SOURCE with its notes that carry no effect set to
//                                      VOLUME (0..64, decimal)
//   pattern NAME T0 T1 T2 T3           one pattern from four tracks ("-" for silence)
//   order NAME ...                     appended to the order list
//   restart N                          restart position
//
// Tokens, one row each: "." (empty), ".N" (N empty rows), a note "C-2", "C#2" with optional
// ":S" (sample, 0 for none) and "/EXY" (effect, three hex digits), an effect alone "/EXY",
// an alias with an optional "/EXY" replacing its effect, "(tokens)*N" repeats (a bare
// "(tokens)" groups for reading), and "|" is
// ignored. '#' at the line start or after a blank starts a comment.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace datagen {

struct Cell {
	int sample = 0; // 0..31
	int period = 0; // 0 = no note
	int effect = 0; // 0..15
	int param = 0;  // 0..255
};

using Track = std::array<Cell, 64>;

struct ScoreSample {
	std::string kind;
	std::string name;
	int volume = 64;
	int finetune = 0;
};

struct Score {
	std::string title;
	std::map<int, ScoreSample> samples;
	std::vector<std::array<Track, 4>> patterns;
	std::vector<int> order;
	int restart = 0;
};

// Parses a score; throws std::runtime_error with the line number on a fault.
Score ParseScore(const std::string& text);

} // namespace datagen
