#include "leaflet/leaflet_font.h"
#include "leaflet/leaflet_text.h"
#include "leaflet/leaflet_writer.h"

#include "tests/leaflet/leaflet_fixture.h"
#include "tests/support/temp_path.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace leaflet::test {
namespace {

// The page is 320 x 400 pixels of 5:3 (wide:tall) on the screen: five
// columns and three rows a pixel give the 4:3 picture a viewer sees, which a
// Gaussian blur softens as a monitor's spot does.
constexpr int ScaleX = 5;
constexpr int ScaleY = 3;
constexpr int Margin = 48;
constexpr double BlurSigma = 1.5;
// The leaflet is written in capitals, digits and a few signs: characters
// that it never holds are not offered to the reader.
constexpr const char* NeverWritten = "_;abcdefghijklmnopqrstuvwxyz|{}~<>=#$%*?\"`^\u2018\u2019\u201C\u201D\u2014\u2013"
                                     "\u20AC\u00A5\u00A7\u00A9\u00AE\u2122\u00BB\u00AB\u00B0\u00A2\u00A3";
constexpr std::size_t LineBytes = 41;
// What tesseract reads must give back this share of every page's characters
// (98% or more on all pages but the contacts page, 97.2%: tesseract takes a
// 0 that starts a telephone number after words for an O, whatever the 0's
// shape), and no word of a page may come back as another word of the text.
constexpr double MinimumCharacterShare = 0.97;
constexpr int MostWordsReadAsOthers = 0;

bool HaveTesseract()
{
	return std::system("command -v tesseract >/dev/null 2>&1") == 0;
}

// The index of each page's first byte in the real text.
std::vector<std::size_t> PageStarts()
{
	std::vector<std::size_t> starts{0};
	for (std::size_t i = 0; i < LeafletText.size(); ++i) {
		if (LeafletText[i] == PageMark && LeafletText[i + 1] != TextEnd) {
			starts.push_back(i + 1);
		}
	}
	return starts;
}

// The lines of the page from `start`, as the text holds them.
std::vector<std::string> PageLines(std::size_t start)
{
	std::vector<std::string> lines;
	for (std::size_t at = start;; at += LineBytes) {
		lines.emplace_back(LeafletText.begin() + static_cast<std::ptrdiff_t>(at),
		                   LeafletText.begin() + static_cast<std::ptrdiff_t>(at + 40));
		if (LeafletText[at + 40] == PageMark) {
			return lines;
		}
	}
}

// Words as sequences of letters, digits and signs between spaces. Runs of
// signs alone (the dashes of a rule, the corners of a box) are ornament,
// not words, and are left out, so that an ornament read differently does
// not shift the pairing of the words around it.
std::vector<std::string> Words(const std::string& text)
{
	std::vector<std::string> words;
	std::istringstream in(text);
	for (std::string word; in >> word;) {
		if (std::any_of(word.begin(), word.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
			words.push_back(word);
		}
	}
	return words;
}

// A word's letters and digits, the part a misreading can turn into
// another word.
std::string Core(const std::string& word)
{
	std::string core;
	std::copy_if(word.begin(), word.end(), std::back_inserter(core),
	             [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
	return core;
}

// The page's characters without spaces, line by line. Lines without a
// letter or digit (rules of dashes, the sides of a box) are ornament, not
// text, and are left out.
std::string Ink(const std::string& text)
{
	std::string ink;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);) {
		if (std::none_of(line.begin(), line.end(),
		                 [](char c) { return std::isalnum(static_cast<unsigned char>(c)); })) {
			continue;
		}
		line.erase(std::remove(line.begin(), line.end(), ' '), line.end());
		ink += line + '\n';
	}
	return ink;
}

template <typename Sequence> std::vector<std::vector<int>> EditTable(const Sequence& a, const Sequence& b)
{
	std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
	for (std::size_t i = 0; i <= a.size(); ++i) {
		d[i][0] = static_cast<int>(i);
	}
	for (std::size_t j = 0; j <= b.size(); ++j) {
		d[0][j] = static_cast<int>(j);
	}
	for (std::size_t i = 1; i <= a.size(); ++i) {
		for (std::size_t j = 1; j <= b.size(); ++j) {
			d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
		}
	}
	return d;
}

// How unlike two words are: their edit distance over the longer one's
// length, from 0 (the same) to 1 (nothing in common).
double Unlikeness(const std::string& a, const std::string& b)
{
	return static_cast<double>(EditTable(a, b).back().back()) / static_cast<double>(std::max(a.size(), b.size()));
}

// The pairs (written, read) of words that the best alignment of the two
// word sequences substitutes. A substitution costs the words' unlikeness
// and a word left out or added costs 1, so that where the reader splits,
// joins or drops words, each written word is paired with the read word
// most like it rather than with whichever word the count of words
// happens to put beside it.
std::vector<std::pair<std::string, std::string>> Substitutions(const std::vector<std::string>& written,
                                                               const std::vector<std::string>& read)
{
	std::vector<std::vector<double>> d(written.size() + 1, std::vector<double>(read.size() + 1));
	for (std::size_t i = 0; i <= written.size(); ++i) {
		d[i][0] = static_cast<double>(i);
	}
	for (std::size_t j = 0; j <= read.size(); ++j) {
		d[0][j] = static_cast<double>(j);
	}
	for (std::size_t i = 1; i <= written.size(); ++i) {
		for (std::size_t j = 1; j <= read.size(); ++j) {
			d[i][j] = std::min(
			    {d[i - 1][j] + 1.0, d[i][j - 1] + 1.0, d[i - 1][j - 1] + Unlikeness(written[i - 1], read[j - 1])});
		}
	}
	std::vector<std::pair<std::string, std::string>> pairs;
	std::size_t i = written.size();
	std::size_t j = read.size();
	while (i > 0 && j > 0) {
		const double unlike = Unlikeness(written[i - 1], read[j - 1]);
		if (d[i][j] == d[i - 1][j - 1] + unlike) {
			if (unlike > 0.0) {
				pairs.emplace_back(written[i - 1], read[j - 1]);
			}
			--i;
			--j;
		} else if (d[i][j] == d[i - 1][j] + 1.0) {
			--i;
		} else {
			--j;
		}
	}
	std::reverse(pairs.begin(), pairs.end());
	return pairs;
}

// Every word of the text, by its letters and digits.
std::set<std::string> Vocabulary()
{
	std::set<std::string> vocabulary;
	for (std::size_t start : PageStarts()) {
		for (const std::string& line : PageLines(start)) {
			for (const std::string& word : Words(line)) {
				vocabulary.insert(Core(word));
			}
		}
	}
	return vocabulary;
}

// One page of the real text, written by the real writer onto a black
// page, then read back by tesseract from the 4:3 picture.
class LeafletOcrTest : public LeafletFixture, public ::testing::WithParamInterface<int> {
protected:
	// Writes every line with two writer calls, from columns 0 and 30: each
	// call draws up to 30 bytes, following line ends as the reader does.
	void WritePage(std::size_t start, std::size_t lines)
	{
		ReaderState state;
		LeafletWriter writer(pc_, display_, state, {LeafletText.begin(), LeafletText.end()},
		                     {LeafletFont.begin(), LeafletFont.end()});
		for (std::size_t l = 0; l < lines; ++l) {
			for (std::size_t column : {0u, 30u}) {
				state.TextIndex = static_cast<std::uint16_t>(start + l * LineBytes + column);
				state.CellOffset = static_cast<std::uint16_t>(1040 * l + 2 * column);
				state.GlyphColour = 1;
				writer.PageWriter();
			}
		}
	}

	// The page as a grey picture, dark text on white, enlarged to 4:3 and
	// blurred.
	void SavePicture(const std::filesystem::path& path)
	{
		const int width = 320 * ScaleX + 2 * Margin;
		const int height = 400 * ScaleY + 2 * Margin;
		std::vector<double> ink(static_cast<std::size_t>(width * height), 0.0);
		for (int y = 0; y < 400 * ScaleY; ++y) {
			for (int x = 0; x < 320 * ScaleX; ++x) {
				ink[static_cast<std::size_t>((y + Margin) * width + x + Margin)] =
				    Pixel(x / ScaleX, y / ScaleY) != 0 ? 1.0 : 0.0;
			}
		}
		Blur(ink, width, height, 1);
		Blur(ink, width, height, width);
		std::string pixels(ink.size(), '\0');
		for (std::size_t i = 0; i < ink.size(); ++i) {
			pixels[i] = static_cast<char>(static_cast<int>(255.0 * (1.0 - std::min(ink[i], 1.0)) + 0.5));
		}
		std::ofstream out(path, std::ios::binary);
		out << "P5\n" << width << ' ' << height << "\n255\n" << pixels;
	}

	// One pass of a Gaussian blur along rows (`step` 1) or columns (`step`
	// the row width); the margin keeps the page's ink off the edges.
	static void Blur(std::vector<double>& image, int width, int height, int step)
	{
		constexpr int Radius = 5;
		std::array<double, 2 * Radius + 1> weights{};
		double sum = 0.0;
		for (int k = -Radius; k <= Radius; ++k) {
			weights[static_cast<std::size_t>(k + Radius)] = std::exp(-k * k / (2.0 * BlurSigma * BlurSigma));
			sum += weights[static_cast<std::size_t>(k + Radius)];
		}
		const std::vector<double> source = image;
		const int along = step == 1 ? width : height;
		for (std::size_t i = 0; i < image.size(); ++i) {
			const int position = step == 1 ? static_cast<int>(i) % width : static_cast<int>(i) / width;
			double value = 0.0;
			for (int k = -Radius; k <= Radius; ++k) {
				if (position + k >= 0 && position + k < along) {
					value += weights[static_cast<std::size_t>(k + Radius)] *
					         source[static_cast<std::size_t>(static_cast<int>(i) + k * step)];
				}
			}
			image[i] = value / sum;
		}
	}
};

TEST_P(LeafletOcrTest, ReadsBackAsWritten)
{
	if (!HaveTesseract()) {
		GTEST_SKIP() << "tesseract is not installed (Debian package tesseract-ocr)";
	}
	const std::vector<std::size_t> starts = PageStarts();
	ASSERT_LT(static_cast<std::size_t>(GetParam()), starts.size());
	const std::vector<std::string> lines = PageLines(starts[static_cast<std::size_t>(GetParam())]);
	WritePage(starts[static_cast<std::size_t>(GetParam())], lines.size());

	const auto picture = test_support::TempPath("page.pgm");
	const auto base = test_support::TempPath("page");
	SavePicture(picture);
	const std::string command = "OMP_THREAD_LIMIT=1 tesseract '" + picture.string() + "' '" + base.string() +
	                            "' --psm 6 -c 'tessedit_char_blacklist=" + NeverWritten + "' quiet";
	ASSERT_EQ(std::system(command.c_str()), 0) << command;
	std::ifstream in(base.string() + ".txt");
	const std::string read{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

	std::string written;
	for (const std::string& line : lines) {
		written += line + '\n';
	}
	const std::string written_ink = Ink(written);
	const std::string read_ink = Ink(read);
	const int distance = EditTable(written_ink, read_ink).back().back();
	const double share = 1.0 - static_cast<double>(distance) / static_cast<double>(written_ink.size());
	EXPECT_GE(share, MinimumCharacterShare) << "page " << GetParam() + 1 << " read back as:\n" << read;
	RecordProperty("characters_read_back", std::to_string(share));
	std::printf("page %d: %.1f%% of %zu characters\n", GetParam() + 1, 100.0 * share, written_ink.size());

	// Words of three or more letters and digits; a single letter read as a
	// sign, or a word left out, is counted among the characters above.
	const std::set<std::string> vocabulary = Vocabulary();
	int read_as_others = 0;
	for (const auto& [was, got] : Substitutions(Words(written), Words(read))) {
		std::printf("  %s read as %s\n", was.c_str(), got.c_str());
		const std::string core = Core(got);
		if (Core(was).size() >= 3 && !core.empty() && Core(was) != core && vocabulary.contains(core)) {
			std::printf("  page %d: %s read as the word %s\n", GetParam() + 1, was.c_str(), got.c_str());
			++read_as_others;
		}
	}
	EXPECT_LE(read_as_others, MostWordsReadAsOthers) << "page " << GetParam() + 1;
}

INSTANTIATE_TEST_SUITE_P(Pages, LeafletOcrTest, ::testing::Range(0, 29));

} // namespace
} // namespace leaflet::test
