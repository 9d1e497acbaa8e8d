/*
 * Turns the text of a score into a Score. Parser reads statement by statement; aliases, riffs,
 * tracks and pattern names live in maps that serve only during the parse, while title, samples,
 * patterns, orders and restart go into the result. A track body passes through riff expansion and
 * then the token reader, and must come out as 64 cells. Tracks have to be defined before the
 * patterns that use them, and patterns before the orders. A Fault raised on the way leaves Run as
 * a runtime_error with the line number.
 */
#include "score.h"

#include "music/player_tables.h"

#include <sstream>
#include <stdexcept>

namespace datagen {
namespace {

// Not derived from std::exception, so Run has to convert it before it reaches callers that catch
// only standard exceptions.
struct Fault {
	std::string message;
};

int Hex(char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	throw Fault{std::string("'") + c + "' is not a hex digit"};
}

// Each name in the table takes two characters, so half the position found is the semitone. "F#2"
// is found at 12, giving semitone 6 and table index 12 + 6 = 18.
int ParseNote(const std::string& s)
{
	static const std::string names = "C-C#D-D#E-F-F#G-G#A-A#B-";
	if (s.size() != 3 || s[2] < '1' || s[2] > '3')
		throw Fault{"bad note '" + s + "'"};
	const std::size_t at = names.find(s.substr(0, 2));
	// An odd position is a match across two names, such as "-C" at 1, and no real note.
	if (at == std::string::npos || at % 2 != 0)
		throw Fault{"bad note '" + s + "'"};
	// Notes C-1 .. B-3 at finetune 0, as the player reads them.
	return music::PeriodTable[0][static_cast<std::size_t>((s[2] - '1') * 12) + at / 2];
}

// "C40" gives effect 12 and parameter 64.
void ParseEffect(const std::string& s, Cell& cell)
{
	if (s.size() != 3)
		throw Fault{"effect '" + s + "' needs three hex digits"};
	cell.effect = Hex(s[0]);
	cell.param = Hex(s[1]) * 16 + Hex(s[2]);
}

class Parser {
public:
	Score Run(const std::string& text)
	{
		std::istringstream in(text);
		std::string line;
		while (std::getline(in, line)) {
			++lineNumber_;
			try {
				// The stream goes along because a track statement reads its own body lines from
				// it.
				Line(Strip(line), in);
			} catch (const Fault& fault) {
				throw std::runtime_error("score line " + std::to_string(lineNumber_) + ": " + fault.message);
			}
		}
		if (score_.order.empty())
			throw std::runtime_error("score: empty order list");
		return score_;
	}

private:
	static std::string Strip(const std::string& line)
	{
		// '#' starts a comment at the line start or after a blank; inside a note it is a sharp.
		std::size_t hash = 0;
		while ((hash = line.find('#', hash)) != std::string::npos && hash > 0 && line[hash - 1] != ' ' &&
		       line[hash - 1] != '\t') {
			++hash;
		}
		std::string s = line.substr(0, hash);
		// Dropping '\r' as well lets files with CRLF line ends parse the same.
		while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
			s.pop_back();
		return s;
	}

	static std::vector<std::string> Words(const std::string& s)
	{
		std::istringstream in(s);
		std::vector<std::string> words;
		for (std::string w; in >> w;)
			words.push_back(w);
		return words;
	}

	static std::string Quoted(const std::string& line)
	{
		// Runs from the first quote to the last, so a name may contain blanks. With no quote, or
		// just one, the check below fails.
		const std::size_t a = line.find('"'), b = line.rfind('"');
		if (a == std::string::npos || b == a)
			throw Fault{"missing quoted name"};
		return line.substr(a + 1, b - a - 1);
	}

	// Carries out one statement. A keyword with an unsuitable number of words matches no branch
	// and ends in the error at the bottom.
	void Line(const std::string& line, std::istream& in)
	{
		const auto w = Words(line);
		if (w.empty())
			return;
		if (w[0] == "title") {
			score_.title = Quoted(line);
		} else if (w[0] == "sample" && w.size() >= 6) {
			ScoreSample s;
			const int slot = std::stoi(w[1]);
			if (slot < 1 || slot > 31)
				throw Fault{"sample slot outside 1..31"};
			s.kind = w[2];
			s.name = Quoted(line);
			// Options are found by keyword, so their order is free, and those left out keep the
			// defaults of ScoreSample.
			for (std::size_t i = 3; i + 1 < w.size(); ++i) {
				if (w[i] == "vol")
					s.volume = std::stoi(w[i + 1]);
				if (w[i] == "fine")
					s.finetune = std::stoi(w[i + 1]);
			}
			score_.samples[slot] = s;
		} else if (w[0] == "alias" && w.size() >= 3) {
			// Kept as raw text and read only on use, so its notes take the default sample of the
			// track that uses it.
			aliases_[w[1]] = line.substr(line.find(w[1]) + w[1].size());
		} else if (w[0] == "riff" && w.size() >= 3) {
			riffs_[w[1]] = line.substr(line.find(w[1]) + w[1].size());
		} else if (w[0] == "track" && w.size() >= 2) {
			std::string body, next;
			while (std::getline(in, next)) {
				// Body lines must be counted here, as Run does not see them.
				++lineNumber_;
				next = Strip(next);
				if (Words(next) == std::vector<std::string>{"end"})
					break;
				// The added blank keeps the last token of one line apart from the first of the
				// next.
				body += " " + next;
			}
			const int sample = w.size() > 2 ? std::stoi(w[2]) : 0;
			std::vector<Cell> rows;
			Tokens(Expand(body), sample, rows);
			// Must come before the copy below, which fills a fixed-size track.
			if (rows.size() != 64)
				throw Fault{"track " + w[1] + " has " + std::to_string(rows.size()) + " rows"};
			Track track;
			std::copy(rows.begin(), rows.end(), track.begin());
			tracks_[w[1]] = track;
		} else if (w[0] == "level" && w.size() == 4) {
			const int volume = std::stoi(w[3]);
			if (volume < 0 || volume > 64)
				throw Fault{"volume outside 0..64"};
			// Works on a copy, so the source track keeps its cells unless both names are the same.
			Track track = Find(w[2]);
			for (Cell& c : track) {
				// Only notes with a sample and no effect of their own get the volume command; an
				// effect written in the track wins.
				if (c.period != 0 && c.sample != 0 && c.effect == 0 && c.param == 0) {
					c.effect = 0xC;
					c.param = volume;
				}
			}
			tracks_[w[1]] = track;
		} else if (w[0] == "pattern" && w.size() == 6) {
			std::array<Track, 4> pattern{};
			for (int ch = 0; ch < 4; ++ch) {
				// "-" leaves the channel with empty cells.
				if (w[static_cast<std::size_t>(2 + ch)] != "-")
					pattern[static_cast<std::size_t>(ch)] = Find(w[static_cast<std::size_t>(2 + ch)]);
			}
			// Taken before the push, so the size is the index the new pattern will get. Orders
			// store this number, not the name.
			patternIndex_[w[1]] = static_cast<int>(score_.patterns.size());
			score_.patterns.push_back(pattern);
		} else if (w[0] == "order") {
			for (std::size_t i = 1; i < w.size(); ++i) {
				const auto it = patternIndex_.find(w[i]);
				if (it == patternIndex_.end())
					throw Fault{"unknown pattern " + w[i]};
				score_.order.push_back(it->second);
			}
		} else if (w[0] == "restart" && w.size() == 2) {
			score_.restart = std::stoi(w[1]);
		} else {
			throw Fault{"cannot read '" + line + "'"};
		}
	}

	const Track& Find(const std::string& name)
	{
		const auto it = tracks_.find(name);
		if (it == tracks_.end())
			throw Fault{"unknown track " + name};
		return it->second;
	}

	// Replaces riff calls NAME(a,b) by their bodies with @1, @2 filled in, until none is left.
	std::string Expand(std::string text)
	{
		// One pass opens one level of nesting, and a pass without changes ends the work. Eight
		// passes thus allow seven levels, and a riff that calls itself ends in the fault below
		// instead of looping forever.
		for (int pass = 0; pass < 8; ++pass) {
			bool changed = false;
			std::istringstream in(text);
			std::string out;
			for (std::string word; in >> word;) {
				const std::size_t open = word.find('(');
				const std::string name = open == std::string::npos ? word : word.substr(0, open);
				// A bare riff name also counts as a call. A word that starts with '(' opens a
				// group and is left for TokenList.
				const bool call = open == std::string::npos || (open > 0 && word.back() == ')');
				const auto it = call ? riffs_.find(name) : riffs_.end();
				if (it == riffs_.end()) {
					out += " " + word;
					continue;
				}
				std::vector<std::string> args;
				std::string arg;
				const std::string inside =
				    open == std::string::npos ? "" : word.substr(open + 1, word.size() - open - 2);
				for (char c : inside) {
					if (c == ',') {
						args.push_back(arg);
						arg.clear();
					} else {
						arg += c;
					}
				}
				args.push_back(arg);
				std::string body = it->second;
				// Highest number first, since replacing @1 early would also eat the start of @10.
				for (std::size_t i = args.size(); i-- > 0;) {
					std::string key = "@";
					key += std::to_string(i + 1);
					for (std::size_t at; (at = body.find(key)) != std::string::npos;) {
						body.replace(at, key.size(), args[i]);
					}
				}
				out += " " + body;
				changed = true;
			}
			text = out;
			if (!changed)
				return text;
		}
		throw Fault{"riffs nest too deep"};
	}

	void Tokens(const std::string& text, int sample, std::vector<Cell>& rows)
	{
		std::size_t at = 0;
		TokenList(text, at, sample, rows, false);
	}

	// Descends into itself for each '('. `at` is shared by reference, so the outer call resumes
	// right behind the group. "(C-2 .)*3" appends six rows.
	void TokenList(const std::string& text, std::size_t& at, int sample, std::vector<Cell>& rows, bool inGroup)
	{
		while (at < text.size()) {
			// A '|' between tokens is just a visual bar mark and adds no row.
			if (text[at] == ' ' || text[at] == '\t' || text[at] == '|') {
				++at;
				continue;
			}
			if (text[at] == '(') {
				++at;
				std::vector<Cell> group;
				TokenList(text, at, sample, group, true);
				int times = 1;
				if (at < text.size() && text[at] == '*') {
					std::size_t end = ++at;
					while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
						++end;
					if (end == at)
						throw Fault{"'*' needs a count"};
					times = std::stoi(text.substr(at, end - at));
					at = end;
				}
				// Without '*' the group is added once; "*0" drops it.
				for (int i = 0; i < times; ++i)
					rows.insert(rows.end(), group.begin(), group.end());
				continue;
			}
			if (text[at] == ')') {
				if (!inGroup)
					throw Fault{"unmatched ')'"};
				++at;
				return;
			}
			std::size_t end = at;
			// Stopping at parentheses lets a group close directly after a note, as in "C-2)".
			while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '(' && text[end] != ')')
				++end;
			Token(text.substr(at, end - at), sample, rows);
			at = end;
		}
		if (inGroup)
			throw Fault{"missing ')'"};
	}

	// Reads one token of the form NOTE:SAMPLE/EFFECT. "C-2:5/C20" becomes sample 5 with effect 12
	// and parameter 32.
	void Token(const std::string& token, int sample, std::vector<Cell>& rows)
	{
		if (token == "." || token == "-") {
			rows.emplace_back();
			return;
		}
		if (token[0] == '.') {
			// ".4" adds four empty rows.
			rows.resize(rows.size() + static_cast<std::size_t>(std::stoi(token.substr(1))));
			return;
		}
		std::string head = token, effect;
		const std::size_t slash = token.find('/');
		if (slash != std::string::npos) {
			head = token.substr(0, slash);
			effect = token.substr(slash + 1);
		}
		Cell cell;
		// Aliases are looked up before notes, so an alias may take over a note's name.
		if (const auto alias = aliases_.find(head); alias != aliases_.end()) {
			std::vector<Cell> one;
			Tokens(alias->second, sample, one);
			if (one.size() != 1)
				throw Fault{"alias " + head + " must be one row"};
			cell = one[0];
		} else if (!head.empty()) {
			const std::size_t colon = head.find(':');
			cell.period = ParseNote(head.substr(0, colon));
			cell.sample = colon == std::string::npos ? sample : std::stoi(head.substr(colon + 1));
		}
		// Applied last, so it replaces an effect brought in by an alias. With nothing before the
		// slash, the cell holds an effect without a note.
		if (!effect.empty())
			ParseEffect(effect, cell);
		rows.push_back(cell);
	}

	Score score_;
	// Advanced by both Run and the track branch of Line.
	int lineNumber_ = 0;
	std::map<std::string, std::string> aliases_, riffs_;
	std::map<std::string, Track> tracks_;
	std::map<std::string, int> patternIndex_;
};

} // namespace

Score ParseScore(const std::string& text)
{
	// A new Parser for each call, so no names carry over from one score to the next.
	return Parser().Run(text);
}

} // namespace datagen
