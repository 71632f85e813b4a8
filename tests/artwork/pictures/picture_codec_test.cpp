/*
 * Tests the picture encoder and decoder against each other and against hand-written codes.
 * ExpectRoundTrip encodes to an exact size, has the strict ReadCodeStream judge the codes, then
 * decodes and compares. The growth tests start from BestStoredSize, the smallest size the encoder
 * can reach, and add bytes to it. HandStream builds streams for the decoder tests, including a run
 * past the row's end, which ReadCodeStream would report as a fault but the decoder must cut.
 */
#include "artwork/pictures/picture_codec.h"

#include <gtest/gtest.h>

#include <numeric>

#include "tests/artwork/pictures/code_stream.h"

namespace kalvero::artwork {
namespace {

using testing::ReadCodeStream;

// A picture with flat areas, single pixels, long runs past 63 and high colours.
Picture MixedPicture() {
  Picture p;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      // The later rules overwrite the earlier ones where they meet: row 0 begins with the ramp
      // 0..39, not with colour 192. The areas are 70 wide, more than one run of 63 can cover.
      std::uint8_t c = static_cast<std::uint8_t>((x / 70 + y / 50) % 3);
      if (y % 7 == 0 && x % 5 == 0) c = 192;
      if (y % 11 == 0 && x > 250) c = static_cast<std::uint8_t>(200 + x % 3);
      if (y % 13 == 0 && x < 40) c = static_cast<std::uint8_t>(x);
      p.At(x, y) = c;
    }
  }
  for (std::size_t i = 0; i < kPaletteBytes; ++i) p.palette[i] = static_cast<std::uint8_t>(i * 7);
  return p;
}

Picture FlatPicture(std::uint8_t colour) {
  Picture p;
  std::fill(p.pixels.begin(), p.pixels.end(), colour);
  return p;
}

void ExpectRoundTrip(const Picture& picture, std::size_t storedSize) {
  const std::vector<std::uint8_t> stored = EncodePicture(picture, storedSize);
  ASSERT_EQ(stored.size(), storedSize);
  const auto facts = ReadCodeStream(stored);
  EXPECT_EQ(facts.fault, "");
  EXPECT_EQ(facts.singleCode192, 0u);
  // streamBytes is the index just past the last code, where the marker must stand. Together with
  // the decoder's storedSize below, this shows that the extra bytes went into the codes and not
  // behind the palette.
  EXPECT_EQ(stored[facts.streamBytes], kPictureMarker);
  const auto decoded = DecodePicture(stored);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->storedSize, storedSize);
  EXPECT_EQ(decoded->picture.pixels, picture.pixels);
  EXPECT_EQ(decoded->picture.palette, picture.palette);
}

TEST(PictureCodec, FlatRowsCostSixRunsEach) {
  // 320 = 5 x 63 + 5: six runs of two bytes per row.
  EXPECT_EQ(BestStoredSize(FlatPicture(3)), 200u * 12 + kPictureTrailerBytes);
  // High colours cost the same here, because no row leaves a lone pixel that a low colour could
  // store in one byte.
  EXPECT_EQ(BestStoredSize(FlatPicture(250)), 200u * 12 + kPictureTrailerBytes);
}

TEST(PictureCodec, ColourAboveSingleCodesAlwaysGoesInARun) {
  Picture p = FlatPicture(0);
  p.At(10, 0) = 192;
  p.At(11, 1) = 255;
  const auto stored = EncodePicture(p, BestStoredSize(p));
  EXPECT_EQ(ReadCodeStream(stored).singleCode192, 0u);
  // Row 0 starts with a run of ten zeros, then colour 192 as a run of one.
  ASSERT_GE(stored.size(), 4u);
  EXPECT_EQ(stored[0], 192 + 10);
  EXPECT_EQ(stored[1], 0);
  EXPECT_EQ(stored[2], 193);
  EXPECT_EQ(stored[3], 192);
}

TEST(PictureCodec, GrowsToEveryExactSize) {
  const Picture picture = MixedPicture();
  const std::size_t best = BestStoredSize(picture);
  // Small steps and the sizes around 63, the longest run, are where an exact fit is hardest; the
  // large ones need many runs split.
  for (const std::size_t extra : {0u, 1u, 2u, 3u, 62u, 63u, 64u, 1001u, 20000u}) {
    SCOPED_TRACE(extra);
    ExpectRoundTrip(picture, best + extra);
  }
}

TEST(PictureCodec, GrowsUpToTwoBytesAPixel) {
  const Picture low = FlatPicture(5);
  // The upper limit is a run of one for each pixel, two bytes apiece: 128000 bytes of codes. One
  // byte more has nowhere to go.
  ExpectRoundTrip(low, 2 * kPicturePixels + kPictureTrailerBytes);
  EXPECT_THROW(EncodePicture(low, 2 * kPicturePixels + kPictureTrailerBytes + 1),
               std::length_error);
}

TEST(PictureCodec, HighColoursGrowOnlyByWholeRuns) {
  const Picture high = FlatPicture(230);
  const std::size_t best = BestStoredSize(high);
  ExpectRoundTrip(high, best + 2);
  // Each code for colour 230 is a run of two bytes, so the stream's length is even whatever the
  // split, and splitting a run adds two bytes.
  EXPECT_THROW(EncodePicture(high, best + 1), std::length_error);
  // One low-colour pixel anywhere makes odd growth possible.
  Picture mixed = high;
  // Colour 7 can be stored as a single byte or as a run of one in two bytes, which supplies the
  // odd byte.
  mixed.At(100, 100) = 7;
  ExpectRoundTrip(mixed, BestStoredSize(mixed) + 1);
}

TEST(PictureCodec, TooLargeNamesBothSizes) {
  const Picture picture = MixedPicture();
  const std::size_t best = BestStoredSize(picture);
  try {
    // No smaller encoding than `best` exists, so one byte less must be refused. An exception of
    // another type would escape the catch and fail the test.
    EncodePicture(picture, best - 1);
    FAIL() << "expected PictureTooLarge";
  } catch (const PictureTooLarge& error) {
    EXPECT_EQ(error.best, best);
    EXPECT_EQ(error.wanted, best - 1);
    EXPECT_NE(std::string(error.what()).find(std::to_string(best)), std::string::npos);
  }
}

// Builds a stored picture from hand-written codes: rows filled by `codes`, then the
// rest of every row as flat colour 0, marker and a palette counting 0, 1, 2, ...
std::vector<std::uint8_t> HandStream(const std::vector<std::uint8_t>& firstRowCodes, int rows) {
  // `rows` must be the number of rows that the given codes fill; it is not checked. Each added row
  // is 5 x 63 + 5 = 320 pixels, since 197 is a run of 5.
  std::vector<std::uint8_t> out = firstRowCodes;
  for (int y = rows; y < kPictureHeight; ++y) {
    for (int i = 0; i < 5; ++i) out.insert(out.end(), {255, 0});
    out.insert(out.end(), {197, 0});
  }
  out.push_back(kPictureMarker);
  for (std::size_t i = 0; i < kPaletteBytes; ++i) out.push_back(static_cast<std::uint8_t>(i));
  return out;
}

TEST(PictureDecoder, CodeBytesAtTheRunBoundary) {
  // 192 is a pixel, 193 a run of one, 255 a run of 63; 63 more zeros would overrun
  // the row, so the run is cut and the next byte starts row 1.
  std::vector<std::uint8_t> codes = {192, 193, 7, 255, 9};
  for (int i = 0; i < 3; ++i) codes.insert(codes.end(), {255, 1});  // 65 + 189 = 254
  codes.insert(codes.end(), {192 + 56, 2});                         // 310
  codes.insert(codes.end(), {255, 3});                              // cut after 10
  codes.insert(codes.end(), {42});                                  // row 1, x 0
  // Row 1 already has one pixel, so five runs of 63 and one of 4 complete it: 1 + 315 + 4 = 320.
  for (int i = 0; i < 5; ++i) codes.insert(codes.end(), {255, 0});
  codes.insert(codes.end(), {196, 0});
  const auto stored = HandStream(codes, 2);
  std::vector<std::uint8_t> withSurplus = stored;
  // Bytes after the palette must not count towards storedSize.
  withSurplus.insert(withSurplus.end(), 128, 0xEE);

  const auto decoded = DecodePicture(withSurplus);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->storedSize, stored.size());
  const Picture& p = decoded->picture;
  EXPECT_EQ(p.At(0, 0), 192);
  EXPECT_EQ(p.At(1, 0), 7);
  EXPECT_EQ(p.At(2, 0), 9);
  EXPECT_EQ(p.At(64, 0), 9);
  EXPECT_EQ(p.At(65, 0), 1);
  EXPECT_EQ(p.At(310, 0), 3);
  EXPECT_EQ(p.At(319, 0), 3);
  EXPECT_EQ(p.At(0, 1), 42);
  EXPECT_EQ(p.At(1, 1), 0);
  EXPECT_EQ(p.palette[767], 767 & 0xFF);
}

TEST(PictureDecoder, DataEndingEarlyIsRejected) {
  const auto stored = EncodePicture(MixedPicture(), BestStoredSize(MixedPicture()));
  // The cuts leave nothing, one byte, half the data, everything up to the marker but no palette,
  // and a palette short of its last byte.
  for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, stored.size() / 2,
                                stored.size() - kPaletteBytes, stored.size() - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(DecodePicture(std::span(stored).first(cut)).has_value());
  }
}

}  // namespace
}  // namespace kalvero::artwork
