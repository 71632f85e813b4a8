// Build step: a 320 x 200 screenshot as software centres show it, 1600 x
// 1200 with each pixel an exact 5 x 6 block (the picture at 4:3, as the
// recordings' large size has it).
#include <png.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/png_file.h"
#include "support/tool.h"

namespace {

constexpr int kBlockWidth = 5;
constexpr int kBlockHeight = 6;

std::vector<std::uint8_t> ReadRgb(const char* path, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) {
    throw std::runtime_error(std::string("cannot read ") + path + ": " + image.message);
  }
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    throw std::runtime_error(std::string("cannot read ") + path + ": " + image.message);
  }
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  return rgb;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return kalvero::tool::Usage("kalvero_scale_screenshot IN.png OUT.png");
  return kalvero::tool::RunTool("kalvero_scale_screenshot", [&] {
    int width = 0, height = 0;
    const std::vector<std::uint8_t> rgb = ReadRgb(argv[1], &width, &height);
    const int outWidth = width * kBlockWidth, outHeight = height * kBlockHeight;
    std::vector<std::uint8_t> out(static_cast<std::size_t>(outWidth) * outHeight * 3);
    for (int y = 0; y < outHeight; ++y) {
      for (int x = 0; x < outWidth; ++x) {
        const std::size_t from =
            (static_cast<std::size_t>(y / kBlockHeight) * width + x / kBlockWidth) * 3;
        std::memcpy(&out[(static_cast<std::size_t>(y) * outWidth + x) * 3], &rgb[from], 3);
      }
    }
    std::string error;
    if (!kalvero::png::WritePngFile(argv[2], outWidth, outHeight, kalvero::png::Colour::kRgb, out,
                                    &error)) {
      throw std::runtime_error(error);
    }
  });
}
