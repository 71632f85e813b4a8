/*
 * Writes an 8-bit RGB or grey picture to a PNG file through libpng. WritePng checks the sizes,
 * opens the file and builds the row pointers before libpng starts, and turns failures into
 * exceptions.
 */
#include "artwork/fonts/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kalvero::artwork {

void WritePng(const std::filesystem::path& path, int width, int height, PngColour colour,
              std::span<const uint8_t> bytes) {
  // The enumerator's value doubles as the number of bytes per pixel.
  const auto pixelBytes = static_cast<size_t>(colour);
  const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
  // Checked before the file is opened, since opening with "wb" would already have emptied an
  // existing one.
  if (width <= 0 || height <= 0 || bytes.size() != rowBytes * static_cast<size_t>(height)) {
    throw std::invalid_argument("PNG size does not match its pixels");
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) throw std::runtime_error("cannot create " + path.string());

  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (size_t y = 0; y < rows.size(); ++y) {
    // libpng takes non-const row pointers, but writing only reads through them; the rows point
    // into the caller's bytes, without a copy.
    rows[y] = const_cast<png_bytep>(bytes.data() + y * rowBytes);
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // info is null if either creation failed, so one test covers both.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("libpng could not start");
  }
  // libpng reports failures by longjmp: everything with a destructor is set up above.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("cannot write " + path.string());
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colour == PngColour::kRgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // The deleter's fclose result is discarded, so flushing here is what lets a failed write of the
  // last buffered bytes be reported.
  if (std::fflush(file.get()) != 0) throw std::runtime_error("cannot write " + path.string());
}

}  // namespace kalvero::artwork
