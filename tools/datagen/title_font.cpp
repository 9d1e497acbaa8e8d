// Renders the title font: 78 records of 475 bytes, each 25 rows x 18 grey levels 0..14
// (then 25 unused zero bytes), from a scalable typeface through FreeType.
//
// The glyphs stand on a fixed pitch of 20 pixels, so the typeface is a monospaced one, whose
// letters are drawn to fill a fixed advance evenly, narrow ones with arms and feet. It is set
// so wide that its advance fills the 18-pixel cell, and emboldened: the letters fill their
// cells, words hold together and a word space reads as one. A glyph wider than its cell is
// narrowed to fit. The screen's pixels are 16:9, so the letters show about twice as wide as
// the face draws them; a few are reshaped so that they still read as themselves at that width:
// - l is the face's i without its dot, its stem raised to the l's height: the face's l, whose
//   tail curls right, reads as a t once widened;
// - i, l and f keep half the reach of their arms, feet and bars, which would otherwise run into
//   the neighbouring letters (an f read as tf);
// - J loses the bar left of its stem, which reads as a second letter;
// - x keeps 0.7 of its width and the digits 0.8, narrower than the letters; zero loses its dot,
//   which closes it into a 9 or a theta; M, narrow in the face, widens to fill the cell as W;
// - the punctuation and the dots of i and j keep 0.6 of their width, round on the screen;
//   trailing punctuation stands at the left of its cell, against the word it ends, and the
//   brackets stand against what they enclose.
// Descenders are shortened so that the em of 26 rows fits the 25-row cell. Every glyph is
// rendered at 8x8 supersampling and box-filtered into its cell, which gives the edges their
// in-between greys. Record 64 is an ornament of our own, drawn here.
//
// Usage: title_font MONOSPACED.ttf OUTPUT [PREVIEW.ppm]

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image_io.h"

namespace {

constexpr int CellWidth = 18;
constexpr int CellHeight = 25;
constexpr int RecordSize = 475;
constexpr int GlyphCount = 78;
constexpr int Super = 8;               // supersampling per axis
constexpr int EmRows = 26;             // em height in cell rows
constexpr int BaselineRow = 20;        // rows above the baseline
constexpr double DescenderScale = 0.8; // descenders' share of their depth in the face
constexpr int MaxLevel = 14;
constexpr int AdvanceColumns = 17;        // the face's advance, in cell columns; emboldening adds one
constexpr FT_Pos EmboldenX = 5 * 64 / 2;  // extra weight of the stems, in supersampled pixels (26.6)
constexpr FT_Pos EmboldenY = 15 * 64 / 4; // extra weight of the bars
constexpr int MaxInk = 18 * Super;        // widest ink a glyph may have
constexpr int StemRow = 12 * Super;       // a row through the stems of i, l and f, below their arms
constexpr double ArmReach = 0.5;          // share of their reach that the arms of i, l and f keep
constexpr double DotWidth = 0.6;          // share of their width that the dots of i and j keep

// Character drawn by each record; 0 marks the ornament, ' ' the blank space.
char RecordCharacter(int g)
{
	if (g < 26)
		return static_cast<char>('A' + g);
	if (g < 52)
		return static_cast<char>('a' + g - 26);
	if (g < 62)
		return static_cast<char>('0' + g - 52);
	static const char rest[] = "@ \0-/\\()'\".:!?&,";
	return rest[g - 62];
}

using Coverage = std::vector<int>; // CellWidth*Super x CellHeight*Super, values 0..255

constexpr int SuperWidth = CellWidth * Super;
constexpr int SuperHeight = CellHeight * Super;

int& At(Coverage& cover, int x, int y)
{
	return cover[static_cast<std::size_t>(y * SuperWidth + x)];
}

int At(const Coverage& cover, int x, int y)
{
	return cover[static_cast<std::size_t>(y * SuperWidth + x)];
}

bool IsTrailingMark(char c)
{
	return std::string_view(".,:!?").find(c) != std::string_view::npos;
}

// The share of the filled advance that a glyph's outline keeps across.
double WidthScale(char c)
{
	if (c == 'x')
		return 0.7;
	if (c == 'M')
		return 1.12;
	if (c >= '0' && c <= '9')
		return 0.8;
	if (IsTrailingMark(c) || c == '(' || c == ')')
		return 0.6;
	return 1.0;
}

// Where a glyph's ink starts in its cell, in supersampled columns, for ink `width` wide:
// centred, trailing marks 5 pixels to the left, brackets 7 pixels towards what they enclose
// (a bracket's tips may leave the cell).
int InkLeft(char c, int width)
{
	const int centred = (SuperWidth - width) / 2;
	if (IsTrailingMark(c))
		return centred - 5 * Super;
	if (c == ')')
		return centred - 7 * Super;
	if (c == '(')
		return centred + 7 * Super;
	return centred;
}

// Drops the contours that lie inside a counter, such as the dot of a dotted zero: a contour
// is inside another when its control box is strictly inside the other's.
void RemoveIslands(FT_Outline& outline)
{
	std::vector<FT_BBox> boxes;
	for (int k = 0, first = 0; k < outline.n_contours; first = outline.contours[k++] + 1) {
		FT_BBox box{outline.points[first].x, outline.points[first].y, outline.points[first].x, outline.points[first].y};
		for (int p = first; p <= outline.contours[k]; ++p) {
			box.xMin = std::min(box.xMin, outline.points[p].x);
			box.xMax = std::max(box.xMax, outline.points[p].x);
			box.yMin = std::min(box.yMin, outline.points[p].y);
			box.yMax = std::max(box.yMax, outline.points[p].y);
		}
		boxes.push_back(box);
	}
	const auto inside = [&](std::size_t a, std::size_t b) {
		return boxes[a].xMin > boxes[b].xMin && boxes[a].xMax < boxes[b].xMax && boxes[a].yMin > boxes[b].yMin &&
		       boxes[a].yMax < boxes[b].yMax;
	};
	int points = 0;
	int contours = 0;
	for (int k = 0, first = 0; k < outline.n_contours; first = outline.contours[k++] + 1) {
		int depth = 0;
		for (std::size_t other = 0; other < boxes.size(); ++other)
			depth += inside(static_cast<std::size_t>(k), other) ? 1 : 0;
		if (depth >= 2) // inside the outer contour and its counter
			continue;
		for (int p = first; p <= outline.contours[k]; ++p) {
			outline.points[points] = outline.points[p];
			outline.tags[points] = outline.tags[p];
			++points;
		}
		outline.contours[contours++] = static_cast<short>(points - 1);
	}
	outline.n_points = static_cast<short>(points);
	outline.n_contours = static_cast<short>(contours);
}

// Renders one character into a supersampled cell: the outline with shortened descenders,
// scaled across by WidthScale, emboldened, narrowed when its ink is wider than MaxInk, and
// placed by InkLeft.
bool RenderCharacter(FT_Face face, char c, Coverage& cover)
{
	if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
	    face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
		return false;
	}
	const FT_GlyphSlot slot = face->glyph;
	FT_Outline& outline = slot->outline;
	for (int p = 0; p < outline.n_points; ++p) {
		if (outline.points[p].y < 0)
			outline.points[p].y = static_cast<FT_Pos>(static_cast<double>(outline.points[p].y) * DescenderScale);
	}
	if (c == '0')
		RemoveIslands(outline);
	const FT_Matrix across{static_cast<FT_Fixed>(WidthScale(c) * 0x10000), 0, 0, 0x10000};
	FT_Outline_Transform(&outline, &across);
	FT_Outline_EmboldenXY(&outline, EmboldenX, EmboldenY);
	FT_BBox box;
	FT_Outline_Get_CBox(&outline, &box);
	const long ink = box.xMax - box.xMin;
	if (ink > MaxInk * 64) {
		const FT_Matrix narrow{static_cast<FT_Fixed>(MaxInk * 64 * 65536L / ink), 0, 0, 0x10000};
		FT_Outline_Transform(&outline, &narrow);
	}
	if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
		return false;
	const FT_Bitmap& bm = slot->bitmap;
	const int left = InkLeft(c, static_cast<int>(bm.width));
	const int top = BaselineRow * Super - slot->bitmap_top;
	for (unsigned y = 0; y < bm.rows; ++y) {
		for (unsigned x = 0; x < bm.width; ++x) {
			const int cx = left + static_cast<int>(x);
			const int cy = top + static_cast<int>(y);
			if (cx < 0 || cy < 0 || cx >= SuperWidth || cy >= SuperHeight)
				continue;
			At(cover, cx, cy) = bm.buffer[y * static_cast<unsigned>(bm.pitch) + x];
		}
	}
	return true;
}

// Whether row y holds ink at least half full: the antialiased fringe of a dot does not join
// it to the stem below.
bool HasInk(const Coverage& cover, int y)
{
	for (int x = 0; x < SuperWidth; ++x) {
		if (At(cover, x, y) >= 128)
			return true;
	}
	return false;
}

// The columns [first, last) of the first run of ink at least half full along row y.
std::pair<int, int> Stem(const Coverage& cover, int y)
{
	int first = 0;
	while (first < SuperWidth && At(cover, first, y) < 128)
		++first;
	int last = first;
	while (last < SuperWidth && At(cover, last, y) >= 128)
		++last;
	return {first, last};
}

// The row below the dot of i or j: the first row without ink after the first row with ink.
int DotEnd(const Coverage& cover)
{
	int y = 0;
	while (y < SuperHeight && !HasInk(cover, y))
		++y;
	while (y < SuperHeight && HasInk(cover, y))
		++y;
	return y;
}

// Moves the glyph across so that its ink is centred in the cell.
void CentreInk(Coverage& cover)
{
	int low = SuperWidth;
	int high = -1;
	for (int y = 0; y < SuperHeight; ++y) {
		for (int x = 0; x < SuperWidth; ++x) {
			if (At(cover, x, y) > 0) {
				low = std::min(low, x);
				high = std::max(high, x);
			}
		}
	}
	const int shift = (SuperWidth - (high - low + 1)) / 2 - low;
	const Coverage source = cover;
	for (int y = 0; y < SuperHeight; ++y) {
		for (int x = 0; x < SuperWidth; ++x) {
			const int from = x - shift;
			At(cover, x, y) = from >= 0 && from < SuperWidth ? At(source, from, y) : 0;
		}
	}
}

// Draws the arms and feet that reach out from the stem nearer to it, at `reach` of their
// length, and centres the result.
void ShortenArms(Coverage& cover, double reach)
{
	const auto [first, last] = Stem(cover, StemRow);
	const Coverage source = cover;
	for (int y = 0; y < SuperHeight; ++y) {
		for (int x = 0; x < SuperWidth; ++x) {
			int from = x;
			if (x < first)
				from = first - static_cast<int>((first - x) / reach);
			else if (x >= last)
				from = last + static_cast<int>((x - last) / reach);
			At(cover, x, y) = from >= 0 && from < SuperWidth ? At(source, from, y) : 0;
		}
	}
	CentreInk(cover);
}

// Narrows the dot of i or j about its middle to `width` of its width.
void NarrowDot(Coverage& cover, double width)
{
	const int end = DotEnd(cover);
	int low = SuperWidth;
	int high = 0;
	for (int y = 0; y < end; ++y) {
		for (int x = 0; x < SuperWidth; ++x) {
			if (At(cover, x, y) > 0) {
				low = std::min(low, x);
				high = std::max(high, x);
			}
		}
	}
	const double middle = (low + high + 1) / 2.0;
	const Coverage source = cover;
	for (int y = 0; y < end; ++y) {
		for (int x = 0; x < SuperWidth; ++x) {
			const int from = static_cast<int>(std::floor(middle + (x + 0.5 - middle) / width));
			At(cover, x, y) = from >= 0 && from < SuperWidth ? At(source, from, y) : 0;
		}
	}
}

// The l drawn from the i: the i's body without its dot, its arm moved up to the top of the
// face's l (`l_cover`) and its stem drawn up to meet it. Nothing when the i has no body below
// a dot or the l no ink.
std::optional<Coverage> LFromI(const Coverage& i_cover, const Coverage& l_cover)
{
	int body_top = DotEnd(i_cover);
	while (body_top < SuperHeight && !HasInk(i_cover, body_top))
		++body_top;
	int l_top = 0;
	while (l_top < SuperHeight && !HasInk(l_cover, l_top))
		++l_top;
	if (body_top == SuperHeight || l_top == SuperHeight)
		return std::nullopt;
	// The arm: the rows below the body's top that are wider than the stem.
	const auto [first, last] = Stem(i_cover, StemRow);
	int arm = 2;
	for (; body_top + arm + 2 < SuperHeight; ++arm) {
		const auto [left, right] = Stem(i_cover, body_top + arm);
		if ((right - left) * 10 <= (last - first) * 13)
			break;
	}
	Coverage l(i_cover.size(), 0);
	for (int y = l_top; y < SuperHeight; ++y) {
		int from = y;
		if (y < l_top + arm)
			from = y - l_top + body_top;
		else if (y < body_top + arm)
			from = body_top + arm + 2;
		for (int x = 0; x < SuperWidth; ++x)
			At(l, x, y) = At(i_cover, x, std::min(from, SuperHeight - 1));
	}
	return l;
}

// Clears J's bar left of its stem: everything left of the stem (found on row 9) above row
// 11, where its hook starts.
void RemoveJBar(Coverage& cover)
{
	const int first = Stem(cover, 9 * Super).first;
	for (int y = 0; y < 11 * Super; ++y) {
		for (int x = 0; x < first; ++x)
			At(cover, x, y) = 0;
	}
}

// Renders one record's character and reshapes the letters that need it.
bool RenderGlyph(FT_Face face, char c, Coverage& cover)
{
	if (c == 'l') {
		Coverage i_cover(cover.size(), 0);
		if (!RenderCharacter(face, 'i', i_cover) || !RenderCharacter(face, 'l', cover))
			return false;
		const std::optional<Coverage> l = LFromI(i_cover, cover);
		if (!l)
			return false;
		cover = *l;
		ShortenArms(cover, ArmReach);
		return true;
	}
	if (!RenderCharacter(face, c, cover))
		return false;
	if (c == 'J')
		RemoveJBar(cover);
	if (c == 'i' || c == 'j')
		NarrowDot(cover, DotWidth);
	if (c == 'i' || c == 'f')
		ShortenArms(cover, ArmReach);
	return true;
}

// The ornament: a four-pointed star around a diamond with a hollow centre and a dot,
// round on the screen.
void RenderOrnament(Coverage& cover)
{
	const int w = CellWidth * Super;
	const double cx = w / 2.0;
	const double cy = 12.5 * Super;
	const double ry = 11.5 * Super;
	const double rx = ry * 9.0 / 16.0;
	for (int y = 0; y < CellHeight * Super; ++y) {
		for (int x = 0; x < w; ++x) {
			const double u = std::fabs((x + 0.5 - cx) / rx);
			const double v = std::fabs((y + 0.5 - cy) / ry);
			const bool star = std::sqrt(u) + std::sqrt(v) <= 1.0 || u + v <= 0.55;
			const bool hole = u + v < 0.3 && u + v >= 0.12;
			if (star && !hole)
				cover[static_cast<std::size_t>(y * w + x)] = 255;
		}
	}
}

// Box-filters a supersampled cell into grey levels 0..14.
std::array<std::uint8_t, CellWidth * CellHeight> Downsample(const Coverage& cover)
{
	std::array<std::uint8_t, CellWidth * CellHeight> cell{};
	const int w = CellWidth * Super;
	for (int y = 0; y < CellHeight; ++y) {
		for (int x = 0; x < CellWidth; ++x) {
			int sum = 0;
			for (int sy = 0; sy < Super; ++sy) {
				for (int sx = 0; sx < Super; ++sx)
					sum += cover[static_cast<std::size_t>((y * Super + sy) * w + x * Super + sx)];
			}
			const int full = 255 * Super * Super;
			cell[static_cast<std::size_t>(y * CellWidth + x)] =
			    static_cast<std::uint8_t>((sum * MaxLevel + full / 2) / full);
		}
	}
	return cell;
}

// Preview: every record as the screen shows it, each pixel 7 x 4 (close to 16:9).
bool WritePreview(const std::string& path, const std::vector<std::uint8_t>& font)
{
	constexpr int PerRow = 13, PX = 7, PY = 4;
	const int rows = (GlyphCount + PerRow - 1) / PerRow;
	const int width = PerRow * 20 * PX, height = rows * 30 * PY;
	std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width * height * 3), 0);
	for (int g = 0; g < GlyphCount; ++g) {
		const int ox = (g % PerRow) * 20 * PX, oy = (g / PerRow) * 30 * PY;
		for (int y = 0; y < CellHeight * PY; ++y) {
			for (int x = 0; x < CellWidth * PX; ++x) {
				const int level = font[static_cast<std::size_t>(g * RecordSize + (y / PY) * CellWidth + x / PX)];
				const auto v = static_cast<std::uint8_t>(level * 255 / MaxLevel);
				const std::size_t at = static_cast<std::size_t>(((oy + y) * width + ox + x) * 3);
				rgb[at] = rgb[at + 1] = rgb[at + 2] = v;
			}
		}
	}
	return datagen::WritePpm(path, width, height, rgb);
}

// Opens a monospaced typeface and sets it at the title size, its advance AdvanceColumns wide.
FT_Face OpenFace(FT_Library library, const char* path)
{
	FT_Face face = nullptr;
	if (FT_New_Face(library, path, 0, &face) != 0) {
		std::cerr << "title_font: cannot open typeface " << path << "\n";
		return nullptr;
	}
	const auto height = static_cast<FT_UInt>(EmRows * Super);
	const auto width = static_cast<FT_UInt>(AdvanceColumns * Super * face->units_per_EM / face->max_advance_width);
	if (FT_Set_Pixel_Sizes(face, width, height) != 0) {
		std::cerr << "title_font: typeface " << path << " cannot be scaled\n";
		FT_Done_Face(face);
		return nullptr;
	}
	return face;
}

} // namespace

int main(int argc, char** argv)
{
	if (argc < 3) {
		std::cerr << "usage: title_font MONOSPACED.ttf OUTPUT [PREVIEW.ppm]\n";
		return 2;
	}
	FT_Library library;
	if (FT_Init_FreeType(&library) != 0)
		return 1;
	const FT_Face face = OpenFace(library, argv[1]);
	if (face == nullptr)
		return 1;
	std::vector<std::uint8_t> font(static_cast<std::size_t>(GlyphCount * RecordSize), 0);
	for (int g = 0; g < GlyphCount; ++g) {
		Coverage cover(static_cast<std::size_t>(CellWidth * Super * CellHeight * Super), 0);
		const char c = RecordCharacter(g);
		if (g == 64) {
			RenderOrnament(cover);
		} else if (c != ' ' && !RenderGlyph(face, c, cover)) {
			std::cerr << "title_font: the typeface has no glyph for '" << c << "' that this generator can draw\n";
			return 1;
		}
		const auto cell = Downsample(cover);
		std::copy(cell.begin(), cell.end(), font.begin() + g * RecordSize);
	}
	FT_Done_Face(face);
	FT_Done_FreeType(library);
	if (!datagen::WriteFile(argv[2], font))
		return 1;
	if (argc > 3 && !WritePreview(argv[3], font))
		return 1;
	return 0;
}
