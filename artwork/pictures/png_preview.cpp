#include "artwork/pictures/png_preview.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace kalvero::artwork {

bool WritePicturePng(const std::string& path, const Picture& picture, int scale) {
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  const auto width = static_cast<png_uint_32>(kPictureWidth * scale);
  const auto height = static_cast<png_uint_32>(kPictureHeight * scale);
  png_init_io(png, file.get());
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<png_byte> row(static_cast<std::size_t>(width) * 3);
  for (png_uint_32 y = 0; y < height; ++y) {
    for (png_uint_32 x = 0; x < width; ++x) {
      const std::size_t colour =
          picture.At(static_cast<int>(x) / scale, static_cast<int>(y) / scale) * std::size_t{3};
      for (std::size_t c = 0; c < 3; ++c) row[x * 3 + c] = picture.palette[colour + c];
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace kalvero::artwork
