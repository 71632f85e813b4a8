/*
 * Checks the decoding of run-length coded pictures, first on byte streams alone and then through a
 * loader that reads them from a container file inside a DOS program. A small encoder builds the
 * test picture, which the fixture stores with a marker byte and a 768-byte palette at a fixed
 * offset behind filler. The tests then look at video memory, the DAC and the program's run-time
 * error. The last ones check blanking the palette and clearing the screen.
 */
#include "runtime/screen/picture_loader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/screen/picture_decoder.h"
#include "runtime/screen/video.h"
#include "tests/support/screen_inspect.h"
#include "tests/support/test_program.h"

namespace kalvero::runtime {
namespace {

using Bytes = std::vector<uint8_t>;

// Runs of one colour as the stored format writes them, never past 63.
void AppendRun(Bytes& out, uint8_t colour, int length) {
  while (length > 0) {
    // A run code keeps its length in the low six bits, so a longer run is split: 64 pixels become
    // a run of 63 and a single one.
    const int n = std::min(length, 63);
    // A lone pixel can be stored as its bare colour only if that byte isn't a run code. Colour 200
    // would read as a run of 8, so it is written as 0xC1, 200.
    if (n == 1 && colour <= kLastSinglePixelCode) {
      out.push_back(colour);
    } else {
      out.push_back(static_cast<uint8_t>(0xC0 | n));
      out.push_back(colour);
    }
    length -= n;
  }
}

// A picture of vertical bands (colour x / 20 + y % 3) with its stream.
struct TestPicture {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kPicturePixels);
  Bytes stream;
  TestPicture() {
    for (size_t y = 0; y < kPictureHeight; ++y) {
      for (size_t x = 0; x < kPictureWidth; ++x) {
        // Bands are 20 pixels wide and shift by one colour from row to row. Column 5 gets a colour
        // from 200 to 202 with different neighbours on both sides, which forces the two-byte form
        // of a single pixel into each row.
        pixels[y * kPictureWidth + x] = static_cast<uint8_t>(x / 20 + y % 3 + (x == 5 ? 200 : 0));
      }
    }
    // Runs are closed at the end of each row, because the decoder cuts a run there and takes the
    // next byte as the start of a new row. Each row takes 36 bytes here, so the stream is 7200
    // bytes long.
    for (size_t y = 0; y < kPictureHeight; ++y) {
      size_t x = 0;
      while (x < kPictureWidth) {
        uint8_t c = pixels[y * kPictureWidth + x];
        size_t end = x;
        while (end < kPictureWidth && pixels[y * kPictureWidth + end] == c) ++end;
        AppendRun(stream, c, static_cast<int>(end - x));
        x = end;
      }
    }
  }
};

struct DecodeCase {
  const char* name;
  Bytes stream;
  // Expected destination (prefilled with 0xEE) in runs: colour, count.
  std::vector<std::pair<uint8_t, size_t>> runs;
  // Bytes of the stream the decoder used up, which can be fewer than it was given: a full picture
  // stops it before the marker and the palette.
  size_t streamBytes;
};

class DecodePictureTest : public ::testing::TestWithParam<DecodeCase> {};

Bytes Repeat(Bytes unit, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST_P(DecodePictureTest, DecodesAndStopsWhereTheStreamSays) {
  const DecodeCase& c = GetParam();
  std::vector<uint8_t> destination(kPicturePixels, 0xEE);
  DecodedPicture decoded = DecodePicture(
      c.stream, std::span<uint8_t, kPicturePixels>(destination.data(), kPicturePixels));
  std::vector<uint8_t> expected;
  for (auto [colour, count] : c.runs) expected.insert(expected.end(), count, colour);
  // Taken before the padding below, so it counts only the pixels the stream produced. The padding
  // then makes the comparison cover the untouched rest of the destination too.
  const size_t pixels = expected.size();
  expected.resize(kPicturePixels, 0xEE);
  EXPECT_EQ(destination, expected);
  EXPECT_EQ(decoded.pixels, pixels);
  EXPECT_EQ(decoded.streamBytes, c.streamBytes);
}

// One row of 320 pixels of colour 1 as five runs of 63 and one of 5.
const Bytes kPlainRow = {0xFF, 1, 0xFF, 1, 0xFF, 1, 0xFF, 1, 0xFF, 1, 0xC5, 1};

// A run code at the very end, with no colour after it, counts as used but writes nothing: 0xC3, 2,
// 0xC4 gives three pixels and three bytes. An incomplete stream is no error; the decoder reports
// how far it got.
INSTANTIATE_TEST_SUITE_P(
    Table, DecodePictureTest,
    ::testing::Values(DecodeCase{"Code192IsOnePixel", {192, 7}, {{192, 1}, {7, 1}}, 2},
                      DecodeCase{"Code193IsARunOfOne", {193, 9, 4}, {{9, 1}, {4, 1}}, 3},
                      DecodeCase{"Code255IsARunOf63", {255, 3}, {{3, 63}}, 2},
                      // 310 single pixels, then a run of 63 with 10 pixels left in the row:
                      // the row is filled and the next byte (0xC2) starts row 1 afresh.
                      DecodeCase{"RunIsCutAtTheRowEnd",
                                 Concat({Bytes(310, 4), {0xFF, 6, 0xC2, 8}}),
                                 {{4, 310}, {6, 10}, {8, 2}},
                                 314},
                      DecodeCase{"StreamEndsMidRow", {0xC5, 2, 3}, {{2, 5}, {3, 1}}, 3},
                      DecodeCase{"RunCodeWithoutItsColour", {0xC3, 2, 0xC4}, {{2, 3}}, 3},
                      DecodeCase{"EmptyStream", {}, {}, 0},
                      DecodeCase{"WholePictureThenMarkerAndPalette",
                                 Concat({Repeat(kPlainRow, 200), {12, 99, 99}}),
                                 {{1, kPicturePixels}},
                                 200 * kPlainRow.size()}),
    [](const auto& test) { return std::string(test.param.name); });

// --- LoadPicture through DOS ------------------------------------------------------------

constexpr uint32_t kPictureOffset = 352031;  // high word 5, low word 24351

class LoadPictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc_.dos().SetRoots(dirs_.show(), dirs_.driveC());
    for (int i = 0; i < 768; ++i) palette_[i] = static_cast<uint8_t>(i * 7 + 3);
    // Chosen for the ends of the shift from 8 to 6 bits: 255 >> 2 is 63, and 3 >> 2 is 0.
    palette_[0] = 255;  // entry 0 red 255 -> 63
    palette_[1] = 3;    // -> 0
    // Stored form: 7200 bytes of stream, the marker byte 12 and 768 palette bytes, 7969 in all.
    stored_ = Concat({picture_.stream, {12}, Bytes(palette_.begin(), palette_.end())});
  }

  // The container: filler, the stored picture at kPictureOffset, then `surplus` bytes.
  void WriteContainer(const Bytes& picture, size_t surplus = 128) {
    std::string file(kPictureOffset, '\x5A');
    file.append(picture.begin(), picture.end());
    // Bytes after the picture let a test read past it without running off the file; a surplus of 0
    // puts the picture at the very end.
    file.append(surplus, '\xA5');
    dirs_.WriteShowFile("KALVERO.EXE", file);
  }

  // Reads 128 bytes more than the picture needs, matching the default surplus. The palette is then
  // not the last 768 bytes read, so it has to be found from where the stream ends.
  uint16_t ReadLength() const { return static_cast<uint16_t>(stored_.size() + 128); }

  testing::ProgramOutcome Load(uint16_t segment, bool setPalette, uint16_t length) {
    return testing::RunAsProgram(pc_, [=](Machine& pc) {
      // The offset is passed as two words: 5 * 65536 + 24351 is 352031, where the container holds
      // the picture. The loader runs inside the program, so its run-time errors end up in the
      // outcome.
      PictureLoader(pc).LoadPicture(segment, "KALVERO.EXE", setPalette, 5, 24351, length);
    });
  }

  void ShowBlueScreen() {
    Video video(pc_);
    video.SetMode13();
    // One blue in all entries lets the tests tell three results apart: still blue means untouched,
    // black means blanked, and anything else came from a picture.
    for (int i = 0; i < 256; ++i) video.SetDacEntry(static_cast<uint8_t>(i), 0, 0, 40);
  }

  testing::TempDirs dirs_;
  Machine pc_;
  TestPicture picture_;
  std::array<uint8_t, 768> palette_{};
  Bytes stored_;
};

TEST_F(LoadPictureTest, DecodesIntoVideoMemoryAndLoadsTheShiftedPalette) {
  WriteContainer(stored_);
  ShowBlueScreen();
  auto outcome = Load(0xA000, true, ReadLength());
  ASSERT_FALSE(outcome.runError) << outcome.output;
  // Every seventh row is enough: 7 leaves 1 when divided by 3, so the sampled rows go through all
  // three shifts of the bands.
  for (int y = 0; y < 200; y += 7) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(testing::Pixel(pc_, x, y), picture_.pixels[y * 320 + x]) << x << "," << y;
    }
  }
  std::array<uint8_t, 768> shifted;
  for (int i = 0; i < 768; ++i) shifted[i] = static_cast<uint8_t>(palette_[i] >> 2);
  EXPECT_EQ(pc_.vga().dac(), shifted);
  EXPECT_EQ(testing::DacEntry(pc_, 0).red, 63) << "255 becomes 63; entry 0 comes from the picture";
  EXPECT_EQ(testing::DacEntry(pc_, 0).green, 0) << "3 becomes 0";
  // Waits for another frame to begin, so that the last finished one was drawn after the load.
  pc_.IdleUntil(Vga::FrameStart(pc_.frameCount() + 1));
  EXPECT_EQ(pc_.lastFrame().pixels, picture_.pixels);
}

TEST_F(LoadPictureTest, WithoutThePaletteFlagTheDacIsUntouched) {
  WriteContainer(stored_);
  ShowBlueScreen();
  // Compared as a whole afterwards: without the flag the loader must not even blank the entries,
  // which it does when a palette is wanted.
  const auto before = pc_.vga().dac();
  auto outcome = Load(0xA000, false, ReadLength());
  ASSERT_FALSE(outcome.runError) << outcome.output;
  EXPECT_EQ(pc_.vga().dac(), before);
  EXPECT_EQ(testing::Pixel(pc_, 5, 0), picture_.pixels[5]);
}

TEST_F(LoadPictureTest, IntoABufferWritesExactly64000BytesAndFreesItsReadBuffer) {
  WriteContainer(stored_);
  uint16_t segment = 0;
  int blocksBefore = 0, blocksAfter = 0;
  auto outcome = testing::RunAsProgram(pc_, [&](Machine& pc) {
    // 4096 paragraphs are a full 64 KB, which leaves 1536 bytes behind the picture to show any
    // write past its end.
    segment = pc.dos().Allocate(4096).value;
    pc.memory().Fill({segment, 0}, 0x77, 0x10000);
    // Counted after the test's own buffer is allocated, so a difference after the load can only be
    // a block the loader kept.
    blocksBefore = pc.dos().BlockCount();
    PictureLoader(pc).LoadPicture(segment, "KALVERO.EXE", false, 5, 24351, ReadLength());
    blocksAfter = pc.dos().BlockCount();
    std::vector<uint8_t> got(0x10000);
    pc.memory().ReadBlock({segment, 0}, got.data(), got.size());
    EXPECT_TRUE(std::equal(picture_.pixels.begin(), picture_.pixels.end(), got.begin()));
    EXPECT_TRUE(std::all_of(got.begin() + kPicturePixels, got.end(), [](uint8_t b) {
      return b == 0x77;
    })) << "nothing past the 64000 bytes";
  });
  ASSERT_FALSE(outcome.runError) << outcome.output;
  EXPECT_EQ(blocksAfter, blocksBefore);
}

TEST_F(LoadPictureTest, DamagedStreamStopsAndLeavesTheRestUnchanged) {
  // Two and a half rows, then the data ends (read length included).
  Bytes damaged = Concat({Repeat(kPlainRow, 2), {0xFF, 1, 0xFF, 1}});
  // No surplus, and the read length equals the 28 damaged bytes, so the decoder runs out of data
  // instead of going on into filler.
  WriteContainer(damaged, 0);
  ShowBlueScreen();
  pc_.memory().Fill({0xA000, 0}, 0x33, kPicturePixels);
  auto outcome = Load(0xA000, true, static_cast<uint16_t>(damaged.size()));
  ASSERT_FALSE(outcome.runError) << outcome.output;
  EXPECT_EQ(testing::Pixel(pc_, 319, 1), 1);
  // Two runs of 63 fill columns 0 to 125 of row 2, so 125 is the last pixel written and 126 still
  // holds the fill value.
  EXPECT_EQ(testing::Pixel(pc_, 125, 2), 1);
  EXPECT_EQ(testing::Pixel(pc_, 126, 2), 0x33);
  EXPECT_EQ(testing::Pixel(pc_, 319, 199), 0x33);
  // Entries 1..255 were blanked first; no palette was reached, entry 0 stays.
  EXPECT_EQ(testing::DacEntry(pc_, 0), (testing::Rgb{0, 0, 40}));
  EXPECT_EQ(testing::DacEntry(pc_, 1), (testing::Rgb{0, 0, 0}));
  EXPECT_EQ(testing::DacEntry(pc_, 255), (testing::Rgb{0, 0, 0}));
}

TEST_F(LoadPictureTest, PaletteCutShortIsNotLoaded) {
  // The picture is complete but only 100 of its 768 palette bytes follow. The pixels are still
  // drawn, while the palette is taken whole or not at all: loading the part would turn entry 0
  // red.
  Bytes cut = Concat({picture_.stream, {12}, Bytes(palette_.begin(), palette_.begin() + 100)});
  WriteContainer(cut, 0);
  ShowBlueScreen();
  auto outcome = Load(0xA000, true, static_cast<uint16_t>(cut.size()));
  ASSERT_FALSE(outcome.runError) << outcome.output;
  EXPECT_EQ(testing::Pixel(pc_, 319, 199), picture_.pixels[63999]);
  EXPECT_EQ(testing::DacEntry(pc_, 0), (testing::Rgb{0, 0, 40}));
  EXPECT_EQ(testing::DacEntry(pc_, 1), (testing::Rgb{0, 0, 0}));
}

struct ErrorCase {
  const char* name;
  bool missing;
  bool readOnly;
  int lengthPastEnd;  // bytes the read length runs past the end of the file
  uint16_t runError;
};

class LoadPictureErrorTest : public LoadPictureTest,
                             public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(LoadPictureErrorTest, EndsTheProgramWithTheRunTimeError) {
  const ErrorCase& c = GetParam();
  // Without surplus the file ends with the picture, so a length of one byte more is already a
  // short read.
  if (!c.missing) WriteContainer(stored_, 0);
  if (c.readOnly) ::chmod((dirs_.show() / "KALVERO.EXE").c_str(), 0444);
  ShowBlueScreen();
  // Entry 1 is blue at this point, so an unchanged DAC also proves that the blanking waits until
  // the read has succeeded.
  const auto dacBefore = pc_.vga().dac();
  auto outcome = Load(0xA000, true, static_cast<uint16_t>(stored_.size() + c.lengthPastEnd));
  EXPECT_EQ(outcome.runError, c.runError);
  // The run-time error number is the program's exit code as well.
  EXPECT_EQ(outcome.exitCode, c.runError);
  EXPECT_EQ(outcome.output, "Runtime error " + std::to_string(c.runError) + "\r\n");
  EXPECT_EQ(pc_.vga().dac(), dacBefore) << "nothing shown before the file was read";
}

INSTANTIATE_TEST_SUITE_P(Table, LoadPictureErrorTest,
                         ::testing::Values(ErrorCase{"Missing", true, false, 0, 2},
                                           ErrorCase{"ReadOnly", false, true, 0, 5},
                                           ErrorCase{"ShortRead", false, false, 1, 100}),
                         [](const auto& test) { return std::string(test.param.name); });

// The file is opened and sought before the read buffer is allocated.
TEST_F(LoadPictureTest, WithNoMemoryLeftTheOpenFailsFirstThenTheBuffer) {
  auto loadWithFullHeap = [this] {
    return testing::RunAsProgram(pc_, [this](Machine& pc) {
      // Takes the largest free block, so the loader's own request for a read buffer has to fail.
      ASSERT_TRUE(pc.dos().Allocate(pc.dos().LargestFreeBlock()).ok());
      PictureLoader(pc).LoadPicture(0xA000, "KALVERO.EXE", false, 5, 24351, ReadLength());
    });
  };
  // The order of the two runs matters. With no file yet, error 2 comes from the open although
  // memory is short too; once the file exists, the same heap gives 203 from the allocation.
  EXPECT_EQ(loadWithFullHeap().runError, 2);
  WriteContainer(stored_);
  EXPECT_EQ(loadWithFullHeap().runError, 203);
}

// Counterpart of the short read case: the last byte asked for is the last one in the file.
TEST_F(LoadPictureTest, ExactLengthToTheEndOfTheFileIsNoError) {
  WriteContainer(stored_, 0);
  auto outcome = Load(0xA000, false, static_cast<uint16_t>(stored_.size()));
  EXPECT_FALSE(outcome.runError) << outcome.output;
}

// --- BlankPalette and ClearScreenBlank ---------------------------------------------------

TEST_F(LoadPictureTest, BlankPaletteLeavesEntryZero) {
  ShowBlueScreen();
  PictureLoader(pc_).BlankPalette();
  EXPECT_EQ(testing::DacEntry(pc_, 0), (testing::Rgb{0, 0, 40}));
  for (int i = 1; i < 256; ++i) ASSERT_EQ(testing::DacEntry(pc_, i), (testing::Rgb{})) << i;
}

TEST_F(LoadPictureTest, ClearScreenBlankClearsEveryPlaneEvenWithTheMapMaskNarrowed) {
  ShowBlueScreen();
  // Unchained, with only plane 2 enabled and garbage everywhere.
  pc_.Out16(0x3C4, 0x0604);
  // All four planes are opened for the garbage; the mask is narrowed to plane 2 only after the
  // fill. A clear that kept that mask would leave garbage in the other three.
  pc_.Out16(0x3C4, 0x0F02);
  pc_.memory().Fill({0xA000, 0}, 0x5C, 0x10000);
  pc_.Out16(0x3C4, 0x0402);
  PictureLoader(pc_).ClearScreenBlank();
  // The clear leaves all four planes enabled for writing.
  EXPECT_EQ(pc_.vga().sequencer(2) & 0x0F, 0x0F);
  for (int p = 0; p < 4; ++p) {
    // Samples 65 offsets spread over the 64000 cleared bytes of each plane.
    for (uint32_t off = 0; off < kPicturePixels; off += 997) {
      ASSERT_EQ(pc_.vga().plane(p, static_cast<uint16_t>(off)), 0) << p << ":" << off;
    }
    EXPECT_EQ(pc_.vga().plane(p, 64000), 0x5C) << "64000 bytes, not the whole window";
  }
  EXPECT_EQ(testing::DacEntry(pc_, 0), (testing::Rgb{0, 0, 40}));
  EXPECT_EQ(testing::DacEntry(pc_, 200), (testing::Rgb{}));
  EXPECT_TRUE(pc_.InterruptsEnabled());
}

}  // namespace
}  // namespace kalvero::runtime
