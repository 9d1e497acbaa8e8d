#include "leaflet/leaflet_font.h"

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace leaflet {
namespace {

// A band of glyphs drawn side by side as the screen shows them: the characters, then the 11
// pixel rows, each row holding the 7 screen columns of every glyph ('#' lit, '.' dark) and one
// space between glyphs.
//
// The writer lights screen pixel k of a cell only where image pixels k and k + 1 are both
// lit, so the image holds every lit screen pixel and the pixel to its right. A dark gap of one
// screen pixel between two lit ones cannot be shown that way (the image would light it too),
// so every gap is at least two pixels wide. That holds across cells as well: most glyphs keep
// to screen columns 1 to 5, so two of them stand three pixels apart. M and W need all 7
// columns for the stroke between their stems, N and X reach column 6 for their diagonals;
// each still stands two pixels apart from a narrow neighbour. A glyph's screen pixel 7 is
// lit where its column 6 and the first column of the next code's glyph are, so V, whose next
// code is W, keeps out of column 6 and reaches column 0 instead. Strokes are one pixel wide,
// so that a diagonal can step between two stems.
//
// Capitals and digits are nine rows tall, rows 1 to 9, which leaves four dark rows between
// lines: with three, a reader takes a short line for the end of the one above it. The 0 also
// fills row 0, a row taller than the O, and stays narrower. Row 10 holds what hangs below the
// line (the comma's tail); brackets and the slash reach from row 0 to row 10, beyond the
// capitals, as they do in print. Dots are one pixel wide, as tall as they are wide on the 4:3
// screen.
struct Band {
	std::string_view characters;
	std::array<std::string_view, 11> rows;
};

constexpr std::size_t Width = 640;
constexpr std::size_t Rows = 11;
constexpr std::size_t ScreenColumns = 7;

consteval std::array<std::uint8_t, Width * Rows> MakeFont(std::initializer_list<Band> bands)
{
	std::array<std::uint8_t, Width * Rows> image{};
	for (const Band& band : bands) {
		for (std::size_t r = 0; r < Rows; ++r) {
			if (band.rows[r].size() != band.characters.size() * (ScreenColumns + 1) - 1)
				throw "glyph row has the wrong width";
		}
		for (std::size_t i = 0; i < band.characters.size(); ++i) {
			const auto code = static_cast<unsigned char>(band.characters[i]);
			if (code < 33 || code > 111)
				throw "glyph code outside the image";
			const std::size_t x0 = (code - 32u) * 8u;
			for (std::size_t r = 0; r < Rows; ++r) {
				bool screen[ScreenColumns] = {};
				for (std::size_t x = 0; x < ScreenColumns; ++x) {
					const char pixel = band.rows[r][i * (ScreenColumns + 1) + x];
					if (pixel != '#' && pixel != '.')
						throw "glyph pixel must be '#' or '.'";
					screen[x] = pixel == '#';
				}
				for (std::size_t x = 1; x + 1 < ScreenColumns; ++x) {
					if (!screen[x] && screen[x - 1] && screen[x + 1])
						throw "a one-pixel gap cannot be shown";
				}
				for (std::size_t x = 0; x <= ScreenColumns; ++x) {
					const bool lit = (x < ScreenColumns && screen[x]) || (x > 0 && screen[x - 1]);
					image[r * Width + x0 + x] = lit ? 1 : 0;
				}
			}
		}
	}
	return image;
}

} // namespace

const std::array<std::uint8_t, 7040> LeafletFont = MakeFont({
    {"!&'()+,-",
     {
         "....... ....... ....... ....#.. ..#.... ....... ....... .......",
         "...#... ..##... ...#... ....#.. ..#.... ....... ....... .......",
         "...#... .#..#.. ...#... ...#... ...#... ....... ....... .......",
         "...#... ..##... ...#... ...#... ...#... ...#... ....... .......",
         "...#... .##...# ....... ...#... ...#... ...#... ....... .......",
         "...#... #..#..# ....... ...#... ...#... .#####. ....... .#####.",
         "...#... #...##. ....... ...#... ...#... ...#... ....... .......",
         "....... #....#. ....... ...#... ...#... ...#... ...#... .......",
         "...#... .#..##. ....... ...#... ...#... ....... ...#... .......",
         "...#... ..##..# ....... ....#.. ..#.... ....... ...#... .......",
         "....... ....... ....... ....#.. ..#.... ....... ..#.... .......",
     }},
    {"./012345",
     {
         "....... ....#.. ...##.. ....... ....... ....... ....... .......",
         "....... ....#.. ..#..#. ...#... ..###.. .#####. .#..#.. .#####.",
         "....... ....#.. ..#..#. .###... .#...#. .....#. .#..#.. .#.....",
         "....... ...#... ..#..#. ...#... .....#. ....#.. .#..#.. .#.....",
         "....... ...#... ..#..#. ...#... .....#. ...#... .#..#.. .####..",
         "....... ...#... ..#..#. ...#... ....#.. ..###.. .#####. .....#.",
         "....... ...#... ..#..#. ...#... ...#... .....#. ....#.. .....#.",
         "....... ...#... ..#..#. ...#... ..#.... .....#. ....#.. .....#.",
         "...#... ..#.... ..#..#. ...#... .#..... .#...#. ....#.. .....#.",
         "...#... ..#.... ...##.. ...#... .#####. ..###.. ....#.. .####..",
         "....... ..#.... ....... ....... ....... ....... ....... .......",
     }},
    {"6789:@AB",
     {
         "....... ....... ....... ....... ....... ....... ....... .......",
         "...##.. .#####. ..###.. ..###.. ....... ..###.. ..###.. .####..",
         "..#.... .....#. .#...#. .#...#. ....... .#...#. .#...#. .#...#.",
         ".#..... .....#. .#...#. .#...#. ...#... #.....# .#...#. .#...#.",
         ".#..... ....#.. .#...#. .#...#. ...#... #..#### .#...#. .#...#.",
         ".####.. ....#.. ..###.. .#...#. ....... #..#..# .#####. .####..",
         ".#...#. ...#... .#...#. ..####. ....... #..#### .#...#. .#...#.",
         ".#...#. ...#... .#...#. .....#. ....... #...... .#...#. .#...#.",
         ".#...#. ..#.... .#...#. ....#.. ...#... .#..... .#...#. .#...#.",
         "..###.. ..#.... ..###.. ..##... ...#... ..####. .#...#. .####..",
         "....... ....... ....... ....... ....... ....... ....... .......",
     }},
    {"CDEFGHIJ",
     {
         "....... ....... ....... ....... ....... ....... ....... .......",
         "..###.. .###... .#####. .#####. ..###.. .#...#. ..###.. ...###.",
         ".#...#. .#..#.. .#..... .#..... .#...#. .#...#. ...#... .....#.",
         ".#..... .#...#. .#..... .#..... .#..... .#...#. ...#... .....#.",
         ".#..... .#...#. .#..... .#..... .#..... .#...#. ...#... .....#.",
         ".#..... .#...#. .####.. .####.. .#..##. .#####. ...#... .....#.",
         ".#..... .#...#. .#..... .#..... .#...#. .#...#. ...#... .....#.",
         ".#..... .#...#. .#..... .#..... .#...#. .#...#. ...#... .#...#.",
         ".#...#. .#..#.. .#..... .#..... .#...#. .#...#. ...#... .#...#.",
         "..###.. .###... .#####. .#..... ..###.. .#...#. ..###.. ..###..",
         "....... ....... ....... ....... ....... ....... ....... .......",
     }},
    {"KLMNOPQR",
     {
         "....... ....... ....... ....... ....... ....... ....... .......",
         ".#...#. .#..... ####### .#....# ..###.. .####.. ..###.. .####..",
         ".#...#. .#..... #..#..# .##...# .#...#. .#...#. .#...#. .#...#.",
         ".#..#.. .#..... #..#..# .##...# .#...#. .#...#. .#...#. .#...#.",
         ".#..#.. .#..... #..#..# .###..# .#...#. .#...#. .#...#. .####..",
         ".###... .#..... #..#..# .#..### .#...#. .####.. .#...#. .#..#..",
         ".#..#.. .#..... #.....# .#...## .#...#. .#..... .#...#. .#..#..",
         ".#..#.. .#..... #.....# .#...## .#...#. .#..... .#..##. .#...#.",
         ".#...#. .#..... #.....# .#....# .#...#. .#..... .#...#. .#...#.",
         ".#...#. .#####. #.....# .#....# ..###.. .#..... ..####. .#...#.",
         "....... ....... ....... ....... ....... ....... ....... .......",
     }},
    {"STUVWXYZ",
     {
         "....... ....... ....... ....... ....... ....... ....... .......",
         "..###.. .#####. .#...#. #....#. #.....# .#....# .#...#. .#####.",
         ".#...#. ...#... .#...#. #....#. #.....# ..#..#. .#...#. .....#.",
         ".#..... ...#... .#...#. #....#. #.....# ..#..#. .#...#. ....#..",
         ".#..... ...#... .#...#. #....#. #.....# ..#..#. .#...#. ....#..",
         "..###.. ...#... .#...#. .#..#.. #..#..# ...##.. ..###.. ...#...",
         ".....#. ...#... .#...#. .#..#.. #..#..# ...##.. ...#... ..#....",
         ".....#. ...#... .#...#. .#..#.. #..#..# ..#..#. ...#... ..#....",
         ".#...#. ...#... .#...#. .#..#.. ####### ..#..#. ...#... .#.....",
         "..###.. ...#... ..###.. ..##... .#...#. .#....# ...#... .#####.",
         "....... ....... ....... ....... ....... ....... ....... .......",
     }},
    {"[]",
     {
         "..##... ...##..",
         "..#.... ....#..",
         "..#.... ....#..",
         "..#.... ....#..",
         "..#.... ....#..",
         "..#.... ....#..",
         "..#.... ....#..",
         "..#.... ....#..",
         "..#.... ....#..",
         "..#.... ....#..",
         "..##... ...##..",
     }},
});

} // namespace leaflet
