/*
 * Checks the table that places the blobs in the container file, using arithmetic on its entries
 * and no file at all. An entry has a stored size, which tiles the file without gaps, and a read
 * length, which for pictures is larger and runs on into the bytes that follow. The tests hold both
 * to fixed offsets, to neighbouring entries and to the end of the file.
 */
#include "container/layout.h"

#include <gtest/gtest.h>

#include "artwork/pictures/morph_mesh.h"

namespace kalvero::container {
namespace {

TEST(ContainerLayout, BlobsFollowTheLoaderImageWithoutGapsToTheEndOfTheFile) {
  EXPECT_EQ(kContainerLayout.front().offset, 0u);
  EXPECT_EQ(kContainerLayout.front().storedSize, kLoaderImageSize);
  uint32_t sum = 0;
  for (size_t i = 0; i < kContainerLayout.size(); ++i) {
    sum += kContainerLayout[i].storedSize;
    if (i > 0) {
      EXPECT_EQ(kContainerLayout[i].offset, kContainerLayout[i - 1].end())
          << kContainerLayout[i].name;
    }
  }
  EXPECT_EQ(sum, kContainerSize);
  EXPECT_EQ(kContainerLayout.back().end(), kContainerSize);
}

TEST(ContainerLayout, ModulesLieWhereTheShowSequenceSendsThePlayer) {
  struct Case {
    std::string_view name;
    uint32_t offset;
    std::string_view signature;
  };
  for (const Case& c : {Case{"module1", 5040, "6CHN"}, Case{"module2", 123050, "M.K."},
                        Case{"module3", 227566, "M.K."}}) {
    EXPECT_EQ(Blob(c.name).offset, c.offset) << c.name;
    EXPECT_EQ(Blob(c.name).signature, c.signature) << c.name;
    EXPECT_EQ(Blob(c.name).readLength, Blob(c.name).storedSize) << c.name;
  }
}

TEST(ContainerLayout, PictureReadsTakeTheirSurplusFromInsideTheFile) {
  for (const BlobEntry& entry : kContainerLayout) {
    if (entry.format != BlobFormat::kPicture) continue;
    // The surplus differs for one picture, so a read length cannot be derived from the stored size
    // by a single constant.
    const uint32_t surplus = entry.name == "cube_picture2" ? 1279 : 128;
    EXPECT_EQ(entry.readLength, entry.storedSize + surplus) << entry.name;
    EXPECT_LE(entry.offset + entry.readLength, kContainerSize) << entry.name;
  }
}

TEST(ContainerLayout, LastPictureReadTakesTheStartMeshAndPartOfTheEndMesh) {
  const BlobEntry& last = Blob("morph_end");
  const uint32_t readEnd = last.offset + last.readLength;
  // The end mesh is the file's last 98 bytes; the read covers 30 of them and leaves 68. With the
  // 98 bytes of the start mesh that makes the usual surplus of 128.
  EXPECT_EQ(readEnd, kContainerSize - 68);
  EXPECT_EQ(readEnd - Blob("morph_start_mesh").offset, 98u + 30u);
  EXPECT_EQ(readEnd - Blob("morph_end_mesh").offset, 30u);
}

TEST(ContainerLayout, HeightMapReadEndsWhereTheMorphStartPictureBegins) {
  const BlobEntry& heights = Blob("heightmap");
  EXPECT_EQ(heights.offset + heights.readLength, Blob("morph_start").offset);
}

TEST(ContainerLayout, OffsetsSplitIntoTheWordsTheReadersPass) {
  struct Case {
    std::string_view name;
    uint16_t high, low;
  };
  for (const Case& c : {Case{"title_falcon_photo", 5, 24351}, Case{"heightmap", 8, 12801}}) {
    // For title_falcon_photo, 5 * 65536 + 24351 gives offset 352031.
    EXPECT_EQ(Blob(c.name).offset >> 16, c.high) << c.name;
    EXPECT_EQ(Blob(c.name).offset & 0xFFFF, c.low) << c.name;
  }
}

TEST(ContainerLayout, MeshesAreSignatureCountsAndTwentyPoints) {
  for (std::string_view name : {"morph_start_mesh", "morph_end_mesh"}) {
    // That is 16 + 2 + 4 * 20 = 98 bytes, since a grid of cells has one more row and column of
    // points than of cells.
    EXPECT_EQ(Blob(name).storedSize,
              artwork::kMeshSignature.size() + 2 +
                  4u * (artwork::kMeshRows + 1) * (artwork::kMeshColumns + 1));
  }
}

TEST(ContainerLayout, UnknownBlobNamesAreRefused) {
  EXPECT_THROW(Blob("module4"), std::out_of_range);
}

}  // namespace
}  // namespace kalvero::container
