#include "support/png_file.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace kalvero::png {
namespace {

// Reads the file back as the given colour; empty when libpng cannot.
std::vector<uint8_t> ReadBack(const std::filesystem::path& path, Colour colour, int& width,
                              int& height) {
  // libpng's simplified reader wants a zeroed image with the version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  image.format = colour == Colour::kRgb ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  // PNG_IMAGE_SIZE depends on the format, so the format is chosen first: a 5 x 3 picture takes 15
  // bytes in grey and 45 in RGB.
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  // Row stride 0 means rows packed without padding, the layout the test compares with.
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  return pixels;
}

TEST(PngFile, WritesThePixelsRowAfterRow) {
  // A folder of its own: the suites of two builds may run at once.
  const kalvero::testing::TempDir dir("kalvero-png-file");
  for (Colour colour : {Colour::kGrey, Colour::kRgb}) {
    const int width = 5, height = 3;  // odd rows: a wrong stride shows
    std::vector<uint8_t> pixels(static_cast<size_t>(width * height) * static_cast<size_t>(colour));
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 17);
    const auto path = dir / "picture.png";
    std::string error;
    ASSERT_TRUE(WritePngFile(path, width, height, colour, pixels, &error)) << error;
    int readWidth = 0, readHeight = 0;
    EXPECT_EQ(ReadBack(path, colour, readWidth, readHeight), pixels);
    EXPECT_EQ(readWidth, width);
    EXPECT_EQ(readHeight, height);
  }
}

TEST(PngFile, RefusesWrongSizesAndUnwritablePaths) {
  struct Case {
    const char* what;
    const char* path;
    int width, height;
    size_t bytes;
    const char* reason;  // part of the message
  };
  const Case cases[] = {
      {"too few pixels", "unused.png", 2, 2, 4, "does not match"},  // 2 x 2 RGB needs 12
      {"no width", "unused.png", 0, 2, 0, "does not match"},
      {"no directory", "/nonexistent-dir/x.png", 2, 2, 12, "cannot write /nonexistent-dir/x.png"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(WritePngFile(c.path, c.width, c.height, Colour::kRgb,
                              std::vector<uint8_t>(c.bytes), &error))
        << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
  EXPECT_FALSE(std::filesystem::exists("unused.png"));
}

// A full disk fails inside libpng once its writes pass the stream's buffer.
TEST(PngFile, AFullDiskIsAnError) {
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // 196608 bytes of noise hardly compress, so the output is far larger than a stream buffer.
  std::vector<uint8_t> noise(256 * 256 * 3);
  uint32_t state = 1;
  for (uint8_t& byte : noise) {
    state = state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after a few steps.
    byte = static_cast<uint8_t>(state >> 24);
  }
  std::string error;
  EXPECT_FALSE(WritePngFile("/dev/full", 256, 256, Colour::kRgb, noise, &error));
  EXPECT_NE(error.find("cannot write /dev/full"), std::string::npos) << error;
  // Otherwise the first message could satisfy the second check.
  error.clear();
  // A one-pixel file is small enough to wait in the buffer, so the error may appear only when it
  // is flushed.
  EXPECT_FALSE(WritePngFile("/dev/full", 1, 1, Colour::kGrey, std::vector<uint8_t>{0}, &error));
  EXPECT_NE(error.find("cannot write /dev/full"), std::string::npos) << error;
}

}  // namespace
}  // namespace kalvero::png
