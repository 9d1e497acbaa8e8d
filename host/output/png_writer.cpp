/*
 * Encodes one RGB frame with libpng, whose output callback hands the compressed bytes to an
 * OutputFile. A libpng error jumps back into WritePng and leaves it as an exception, so a regular
 * file at the path is replaced only by the final Commit.
 */
#include "host/output/png_writer.h"

#include "host/output/output_file.h"

#include <png.h>

#include <stdexcept>
#include <string>

namespace host {
namespace {

[[noreturn]] void PngError(png_structp png, png_const_charp message)
{
	auto* error = static_cast<std::string*>(png_get_error_ptr(png));
	*error = message;
	// libpng requires that its error handler never return, so the message is stored in WritePng's
	// string first.
	png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngWrite(png_structp png, png_bytep data, png_size_t bytes)
{
	// A failed write doesn't stop the encoding: OutputFile keeps the error and Commit throws it.
	static_cast<OutputFile*>(png_get_io_ptr(png))->Write(data, bytes);
}

void PngFlush(png_structp) {}

} // namespace

void WritePng(const std::filesystem::path& path, const platform::Frame& frame)
{
	const std::size_t row_bytes = static_cast<std::size_t>(frame.width) * 3;
	// The exact size keeps every row pointer below inside the buffer: 2 by 3 pixels need 6 * 3 =
	// 18 bytes.
	if (frame.width <= 0 || frame.height <= 0 ||
	    frame.rgb.size() != row_bytes * static_cast<std::size_t>(frame.height)) {
		throw std::runtime_error("cannot write " + path.string() + ": the frame is empty or malformed");
	}
	OutputFile file(path, Streams::Yes);
	std::string error;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, PngError, PngWarning);
	png_infop info = png ? png_create_info_struct(png) : nullptr;
	if (!info) {
		png_destroy_write_struct(&png, nullptr);
		throw std::runtime_error("cannot write " + path.string() + ": out of memory");
	}
	// libpng reports errors by longjmp; nothing with a destructor is created
	// between here and the end of the writing.
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		throw std::runtime_error("cannot write " + path.string() + ": " + error);
	}
	png_set_write_fn(png, &file, PngWrite, PngFlush);
	png_set_IHDR(png, info, static_cast<png_uint_32>(frame.width), static_cast<png_uint_32>(frame.height), 8,
	             PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
	png_write_info(png, info);
	for (int y = 0; y < frame.height; ++y) {
		png_write_row(png, frame.rgb.data() + row_bytes * static_cast<std::size_t>(y));
	}
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	// Commit may throw, so the libpng structures are freed before it.
	file.Commit();
}

} // namespace host
