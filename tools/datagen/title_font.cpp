// Renders the title font: 78 records of 475 bytes, each 25 rows x 18 grey levels 0..14
// (then 25 unused zero bytes), from a scalable typeface through FreeType.
//
// The glyphs stand on a fixed pitch of 20 pixels, so the typeface is a monospaced one, whose
// letters are drawn to fill a fixed advance evenly, narrow ones with arms and feet. It is set
// so wide that its advance fills the 18-pixel cell, and emboldened: the letters fill their
// cells, words hold together and a word space reads as one. A glyph wider than its cell is
// narrowed to fit. Every glyph is rendered at 8x8 supersampling and box-filtered into its
// cell, which gives the edges their in-between greys. Record 64 is an ornament of our own,
// drawn here.
//
// Usage: title_font MONOSPACED.ttf OUTPUT [PREVIEW.ppm]

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "image_io.h"

namespace {

constexpr int CellWidth = 18;
constexpr int CellHeight = 25;
constexpr int RecordSize = 475;
constexpr int GlyphCount = 78;
constexpr int Super = 8;        // supersampling per axis
constexpr int EmRows = 24;      // em height in cell rows
constexpr int BaselineRow = 19; // rows above the baseline
constexpr int MaxLevel = 14;
constexpr int AdvanceColumns = 17; // the face's advance, in cell columns; emboldening adds one
constexpr int EmboldenSuper = 10;  // extra stroke weight, in supersampled pixels
constexpr int MaxInk = 18 * Super; // widest ink a glyph may have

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

// Renders one character into a supersampled cell: the outline emboldened, narrowed when its
// ink is wider than MaxInk, centred by its ink.
bool RenderCharacter(FT_Face face, char c, Coverage& cover)
{
	if (FT_Load_Char(face, static_cast<unsigned char>(c), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
	    face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
		return false;
	}
	const FT_GlyphSlot slot = face->glyph;
	FT_Outline_EmboldenXY(&slot->outline, EmboldenSuper * 64, EmboldenSuper * 64 * 3 / 4);
	FT_BBox box;
	FT_Outline_Get_CBox(&slot->outline, &box);
	const long ink = box.xMax - box.xMin;
	if (ink > MaxInk * 64) {
		const FT_Matrix narrow{static_cast<FT_Fixed>(MaxInk * 64 * 65536L / ink), 0, 0, 0x10000};
		FT_Outline_Transform(&slot->outline, &narrow);
	}
	if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
		return false;
	const FT_Bitmap& bm = slot->bitmap;
	const int w = CellWidth * Super;
	const int left = (w - static_cast<int>(bm.width)) / 2;
	const int top = BaselineRow * Super - slot->bitmap_top;
	for (unsigned y = 0; y < bm.rows; ++y) {
		for (unsigned x = 0; x < bm.width; ++x) {
			const int cx = left + static_cast<int>(x);
			const int cy = top + static_cast<int>(y);
			if (cx < 0 || cy < 0 || cx >= w || cy >= CellHeight * Super)
				continue;
			cover[static_cast<std::size_t>(cy * w + cx)] = bm.buffer[y * static_cast<unsigned>(bm.pitch) + x];
		}
	}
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
		} else if (c != ' ' && !RenderCharacter(face, c, cover)) {
			std::cerr << "title_font: the typeface has no glyph for '" << c << "'\n";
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
