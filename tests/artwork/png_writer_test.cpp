/*
 * Checks WritePng by decoding its output with libpng's simplified read interface and comparing
 * pixels and size with what went in. The remaining cases fix which exception stands for which
 * failure: std::invalid_argument for dimensions or a byte count that do not fit,
 * std::runtime_error for a path or device that cannot take the file.
 */
#include "artwork/png_writer.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <stdexcept>
#include <vector>

namespace kalvero::artwork {
namespace {

// Reads the file back as the given colour; empty when libpng cannot.
std::vector<uint8_t> ReadBack(const std::filesystem::path& path, PngColour colour, int& width,
                              int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // The format has to be set between the two read calls, because PNG_IMAGE_SIZE and the final read
  // both depend on it.
  image.format = colour == PngColour::kRgb ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

TEST(PngWriter, WritesThePixelsRowAfterRow) {
  const auto dir = std::filesystem::path(::testing::TempDir()) / "png_writer_test";
  std::filesystem::create_directories(dir);
  for (PngColour colour : {PngColour::kGrey, PngColour::kRgb}) {
    const int width = 5, height = 3;  // odd rows: a wrong stride shows
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height) * static_cast<size_t>(colour));
    // The values wrap at 256 (15 gives 255, 16 gives 16), yet no two of the at most 45 bytes are
    // equal, so a shifted row shows.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 17);
    const auto path = dir / "picture.png";
    WritePng(path, width, height, colour, pixels);
    int readWidth = 0, readHeight = 0;
    EXPECT_EQ(ReadBack(path, colour, readWidth, readHeight), pixels);
    EXPECT_EQ(readWidth, width);
    EXPECT_EQ(readHeight, height);
  }
  std::filesystem::remove_all(dir);
}

TEST(PngWriter, RefusesWrongSizesAndUnwritablePaths) {
  const std::vector<uint8_t> four(4, 0);
  EXPECT_THROW(WritePng("unused.png", 2, 2, PngColour::kRgb, four), std::invalid_argument);
  // Zero width needs zero bytes, so the empty vector matches and the dimension itself must be
  // refused.
  EXPECT_THROW(WritePng("unused.png", 0, 2, PngColour::kGrey, {}), std::invalid_argument);
  EXPECT_THROW(WritePng("/nonexistent-dir/x.png", 2, 2, PngColour::kGrey, four),
               std::runtime_error);
  EXPECT_FALSE(std::filesystem::exists("unused.png"));
}

// A full disk fails inside libpng once its writes pass the stream's buffer.
TEST(PngWriter, AFullDiskIsAnError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  std::vector<uint8_t> noise(256 * 256 * 3);
  uint32_t state = 1;
  for (uint8_t& byte : noise) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<uint8_t>(state >> 24);
  }
  EXPECT_THROW(WritePng("/dev/full", 256, 256, PngColour::kRgb, noise), std::runtime_error);
  // So small a file can sit in the stream's buffer until the flush or close, so an error that late
  // must be reported too.
  EXPECT_THROW(WritePng("/dev/full", 1, 1, PngColour::kGrey, std::vector<uint8_t>{0}),
               std::runtime_error);
}

}  // namespace
}  // namespace kalvero::artwork
