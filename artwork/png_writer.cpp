#include "artwork/png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace kalvero::artwork {
namespace {

// libpng reports failures by longjmp, so this frame holds no C++ objects.
bool EncodeRows(FILE* file, int width, int height, int colourType, const uint8_t* pixels,
                size_t rowBytes) {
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

void WritePng(const std::filesystem::path& path, int width, int height, PngColour colour,
              std::span<const uint8_t> bytes) {
  const auto pixelBytes = static_cast<size_t>(colour);
  const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
  if (width <= 0 || height <= 0 || bytes.size() != rowBytes * static_cast<size_t>(height)) {
    throw std::invalid_argument("PNG size does not match its pixels");
  }
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!file) throw std::runtime_error("cannot create " + path.string());
  const int colourType = colour == PngColour::kRgb ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY;
  if (!EncodeRows(file.get(), width, height, colourType, bytes.data(), rowBytes) ||
      std::fflush(file.get()) != 0) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

}  // namespace kalvero::artwork
