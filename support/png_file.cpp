#include "support/png_file.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "support/whole_file.h"

namespace kalvero::png {
namespace {

// libpng reports failures by longjmp, so this frame holds no C++ objects.
bool EncodeRows(FILE* file, int width, int height, int colourType, const uint8_t* pixels,
                size_t rowBytes) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // A null info covers both failed creations; destroying a null png does nothing.
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // This must come before the calls below, because libpng jumps back here with a non-zero value
  // when one of them fails.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               colourType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) png_write_row(png, pixels + static_cast<size_t>(y) * rowBytes);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WritePngFile(const std::filesystem::path& path, int width, int height, Colour colour,
                  std::span<const uint8_t> pixels, std::string* error) {
  const size_t rowBytes = static_cast<size_t>(width) * static_cast<size_t>(colour);
  if (width <= 0 || height <= 0 || pixels.size() != rowBytes * static_cast<size_t>(height)) {
    *error = "a PNG of " + std::to_string(width) + " x " + std::to_string(height) +
             " does not match its pixels";
    return false;
  }
  files::WholeFile file(path);
  FILE* out = file.Open(error);
  if (!out) return false;
  const int colourType = colour == Colour::kRgba  ? PNG_COLOR_TYPE_RGB_ALPHA
                         : colour == Colour::kRgb ? PNG_COLOR_TYPE_RGB
                                                  : PNG_COLOR_TYPE_GRAY;
  errno = 0;
  if (!EncodeRows(out, width, height, colourType, pixels.data(), rowBytes)) {
    *error =
        "cannot write " + path.string() + (errno ? std::string(": ") + std::strerror(errno) : "");
    return false;
  }
  return file.Commit(error);
}

}  // namespace kalvero::png
