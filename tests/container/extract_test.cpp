/*
 * Runs ExtractShow on the built show and compares the files it writes with the blobs in the
 * container itself. The fixture keeps the container's bytes in memory, cuts blobs out of them by
 * their layout entries, and decodes pictures again to get the expected pixels. The plain tests at
 * the end feed ExtractShow containers that are missing, of the wrong size or not a file, and
 * expect std::runtime_error.
 */
#include "container/extract.h"

#include <gtest/gtest.h>
#include <png.h>

#include <set>

#include "artwork/pictures/picture_codec.h"
#include "container/layout.h"
#include "tests/container/test_files.h"

namespace kalvero::container {
namespace {

using testing::BuiltShow;
using testing::ReadBytes;
using testing::ScratchDir;

struct PngPixels {
  int width = 0, height = 0;
  std::vector<uint8_t> bytes;
};

// On failure the result has zero width and height and no bytes, so the callers' size assertions
// stop a test before it indexes pixels.
PngPixels ReadPng(const std::filesystem::path& path, uint32_t format) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  PngPixels out;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = format;
  out.bytes.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.bytes.data(), 0, nullptr)) return {};
  out.width = static_cast<int>(image.width);
  out.height = static_cast<int>(image.height);
  return out;
}

// GoogleTest builds a new fixture for each test, so the extraction runs afresh into its own
// directory each time.
class ExtractShowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    container_ = ReadBytes(BuiltShow() / "KALVERO.EXE");
    // A fatal failure here skips the test body, which matters because Stored cuts the container at
    // layout offsets without checking its length.
    ASSERT_EQ(container_.size(), kContainerSize);
    written_ = ExtractShow(BuiltShow(), out_.path());
  }
  // The span points into container_ and is valid only while the fixture lives.
  std::span<const uint8_t> Stored(const BlobEntry& e) const {
    return std::span(container_).subspan(e.offset, e.storedSize);
  }
  artwork::Picture Decoded(const BlobEntry& e) const {
    auto decoded = artwork::DecodePicture(Stored(e));
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed decode is
    // recorded and an empty picture returned.
    EXPECT_TRUE(decoded) << e.name;
    return decoded ? decoded->picture : artwork::Picture{};
  }
  std::vector<uint8_t> AsRgb(const artwork::Picture& p) const {
    std::vector<uint8_t> rgb;
    for (uint8_t index : p.pixels) {
      // A palette entry is three bytes, so index 2 copies bytes 6, 7 and 8.
      rgb.insert(rgb.end(), p.palette.begin() + index * 3, p.palette.begin() + index * 3 + 3);
    }
    return rgb;
  }

  ScratchDir out_;
  std::vector<uint8_t> container_;
  std::vector<std::filesystem::path> written_;
};

TEST_F(ExtractShowTest, WritesOneFilePerBlobButTheLoader) {
  std::set<std::string> expected, files;
  for (const BlobEntry& e : kContainerLayout) {
    if (e.format == BlobFormat::kLoaderImage) continue;
    expected.insert(std::string(e.name) + (e.format == BlobFormat::kModule ? ".mod" : ".png"));
  }
  for (const auto& entry : std::filesystem::directory_iterator(out_.path())) {
    files.insert(entry.path().filename().string());
  }
  // Comparing whole sets catches surplus files as well as missing ones.
  EXPECT_EQ(files, expected);
  EXPECT_EQ(written_.size(), expected.size());
}

TEST_F(ExtractShowTest, ModulesAreTheStoredBytes) {
  for (std::string_view name : {"module1", "module2", "module3"}) {
    const auto mod = ReadBytes(out_.path() / (std::string(name) + ".mod"));
    EXPECT_TRUE(std::ranges::equal(mod, Stored(Blob(name)))) << name;
  }
}

TEST_F(ExtractShowTest, PicturesShowTheirPixelsInTheirPalettes) {
  for (const BlobEntry& e : kContainerLayout) {
    if (e.format != BlobFormat::kPicture) continue;
    const PngPixels png = ReadPng(out_.path() / (std::string(e.name) + ".png"), PNG_FORMAT_RGB);
    ASSERT_EQ(png.width, 320) << e.name;
    ASSERT_EQ(png.height, 200) << e.name;
    EXPECT_EQ(png.bytes, AsRgb(Decoded(e))) << e.name;
  }
}

TEST_F(ExtractShowTest, HeightMapIsGreyWithTheUnstoredLastHeightZero) {
  const PngPixels png = ReadPng(out_.path() / "heightmap.png", PNG_FORMAT_GRAY);
  ASSERT_EQ(png.width, 256);
  ASSERT_EQ(png.height, 256);
  const auto heights = Stored(Blob("heightmap"));
  // The comparison runs over the stored heights, so the last pixel, which has none, needs its own
  // check below.
  EXPECT_TRUE(std::equal(heights.begin(), heights.end(), png.bytes.begin()));
  EXPECT_EQ(png.bytes.back(), 0);
}

TEST_F(ExtractShowTest, MeshesAreDrawnOverTheirPicturesWithEveryPointMarked) {
  for (auto [mesh, picture] :
       {std::pair{"morph_start_mesh", "morph_start"}, std::pair{"morph_end_mesh", "morph_end"}}) {
    const PngPixels png = ReadPng(out_.path() / (std::string(mesh) + ".png"), PNG_FORMAT_RGB);
    ASSERT_EQ(png.width, 320) << mesh;
    const std::vector<uint8_t> plain = AsRgb(Decoded(Blob(picture)));
    EXPECT_NE(png.bytes, plain) << mesh;
    const auto blob = Stored(Blob(mesh));
    // Points start after the 16-byte signature and two count bytes, and take four bytes each: x,
    // then y, both little-endian words.
    for (size_t at = 18; at < blob.size(); at += 4) {
      // The low six bits are a fraction: bytes 0x00 0x28 make 10240, and 10240 >> 6 is pixel 160.
      const int x = static_cast<uint16_t>(blob[at] | blob[at + 1] << 8) >> 6;
      const int y = static_cast<uint16_t>(blob[at + 2] | blob[at + 3] << 8) >> 6;
      // A word can reach 1023 after the shift, and a point outside the picture has no pixel to
      // look at.
      if (x >= 320 || y >= 200) continue;
      const size_t i = static_cast<size_t>(y * 320 + x) * 3;
      EXPECT_EQ(png.bytes[i], 255) << mesh << " point " << x << "," << y;
      EXPECT_EQ(png.bytes[i + 1], 0) << mesh << " point " << x << "," << y;
    }
  }
}

// A file of any other size is refused by its size alone, however large: a
// 5 GiB file is not read into memory first.
TEST(ExtractShow, RefusesAContainerOfAnotherSizeWithoutReadingIt) {
  ScratchDir dir;
  const std::filesystem::path file = dir.path() / "KALVERO.EXE";
  std::ofstream(file, std::ios::binary).close();
  // The size does not fit 32 bits; cut to them, 5368709120 would turn into 1073741824.
  const uintmax_t huge = uintmax_t{5} << 30;
  std::filesystem::resize_file(file, huge);  // sparse: no disk taken
  try {
    ExtractShow(dir.path(), dir.path() / "out");
    ADD_FAILURE() << "a 5 GiB file was taken for the container";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(std::to_string(huge) + " bytes"), std::string::npos)
        << e.what();
  }
  // A directory under the container's name must be refused with the same exception type; the file
  // has to go first to free the name.
  std::filesystem::remove(file);
  std::filesystem::create_directory(file);
  EXPECT_THROW(ExtractShow(dir.path(), dir.path() / "out"), std::runtime_error);
}

TEST(ExtractShow, RefusesAMissingOrShortContainer) {
  ScratchDir dir;
  EXPECT_THROW(ExtractShow(dir.path(), dir.path() / "out"), std::runtime_error);
  std::ofstream(dir.path() / "KALVERO.EXE", std::ios::binary) << std::string(1000, '\0');
  EXPECT_THROW(ExtractShow(dir.path(), dir.path() / "out"), std::runtime_error);
}

}  // namespace
}  // namespace kalvero::container
