// The option file's lines and fields.
#include "loader/option_file.h"

#include <gtest/gtest.h>

namespace kalvero::loader {
namespace {

// In order, the section holds the device number, IRQ, port, DMA channel and frequency: {1, 5, 544,
// 1, 16000} gives "/irq:5", "/port:544", "/dma:1" and "/f:16000". The port is written in decimal,
// so 220h shows as 544.
struct SectionCase {
  SoundSection section;
  std::vector<std::string> lines;
};

class SoundSectionLinesTest : public ::testing::TestWithParam<SectionCase> {};

// Whole lists are compared, so the order of the lines, their number and the empty last line all
// count.
TEST_P(SoundSectionLinesTest, WritesTheLinesOfItsDevice) {
  EXPECT_EQ(SoundSectionLines(GetParam().section), GetParam().lines);
}

const std::string kHeader = ";Quintavarelle sound configuration file";

// Devices 1 to 8 appear once each. Devices 6 and 8 give six lines, the others eight: device 8
// holds channel 1 and 16000 but writes neither. The "/v:255" line does not depend on the settings
// given here.
INSTANTIATE_TEST_SUITE_P(
    Devices, SoundSectionLinesTest,
    ::testing::Values(SectionCase{{1, 5, 544, 1, 16000},
                                  {kHeader, "/d:DMA-SB-Stereo  ;1", "/irq:5", "/port:544", "/dma:1",
                                   "/f:16000", "/v:255", ""}},
                      SectionCase{{2, 10, 528, 0, 8000},
                                  {kHeader, "/d:DMA-SB-Mono  ;2", "/irq:10", "/port:528", "/dma:0",
                                   "/f:8000", "/v:255", ""}},
                      SectionCase{{3, 7, 560, 3, 22000},
                                  {kHeader, "/d:DMA-SB-Stereo  ;3", "/irq:7", "/port:560", "/dma:3",
                                   "/f:22000", "/v:255", ""}},
                      SectionCase{{4, 2, 512, 5, 44000},
                                  {kHeader, "/d:DMA-SB-Mono  ;4", "/irq:2", "/port:512", "/dma:5",
                                   "/f:44000", "/v:255", ""}},
                      SectionCase{{5, 15, 688, 7, 10000},
                                  {kHeader, "/d:DMA-SB-Mono  ;5", "/irq:15", "/port:688", "/dma:7",
                                   "/f:10000", "/v:255", ""}},
                      // No DMA channel and frequency lines, whatever the settings hold.
                      SectionCase{{6, 11, 576, 5, 44000},
                                  {kHeader, "/d:GUS  ;6", "/irq:11", "/port:576", "/v:255", ""}},
                      SectionCase{{7, 9, 640, 6, 38000},
                                  {kHeader, "/d:DMA-SB-Mono  ;7", "/irq:9", "/port:640", "/dma:6",
                                   "/f:38000", "/v:255", ""}},
                      SectionCase{
                          {8, 4, 1016, 1, 16000},
                          {kHeader, "/d:Silence  ;8", "/irq:4", "/port:1016", "/v:255", ""}}));

// A field must be digits throughout and fit in 16 bits. 65535 is the largest value read, and
// 100000 gives 0 instead of the wrapped 34464. Since an empty or bad field also gives 0, the
// result cannot tell it from a written zero.
TEST(OptionFileFieldTest, NumbersReadAsZeroUnlessTheyAreAllDigits) {
  struct Case {
    std::string_view field;
    uint16_t value;
  };
  for (const Case& c : std::initializer_list<Case>{{"8000", 8000},
                                                   {"15", 15},
                                                   {"7", 7},
                                                   {"1016", 1016},
                                                   {"65535", 65535},
                                                   {"007", 7},
                                                   {"", 0},
                                                   {"5 ", 0},
                                                   {" 5", 0},
                                                   {"2x0", 0},
                                                   {"-1", 0},
                                                   {"65536", 0},
                                                   {"100000", 0}}) {
    EXPECT_EQ(ReadNumber(c.field), c.value) << '"' << c.field << '"';
  }
}

// A prefix with nothing after it and the line of another option both give 0, the same as a bad
// number.
TEST(OptionFileFieldTest, NumberAfterItsPrefix) {
  EXPECT_EQ(NumberAfter("/irq:11", kIrqPrefix), 11);
  EXPECT_EQ(NumberAfter("/port:1016", kPortPrefix), 1016);
  EXPECT_EQ(NumberAfter("/f:8000", kFrequencyPrefix), 8000);
  EXPECT_EQ(NumberAfter("/irq:", kIrqPrefix), 0);
  EXPECT_EQ(NumberAfter("/port:544", kIrqPrefix), 0) << "another line in its place";
}

// The search starts at index 3, so "/;8" has nothing to search and ";;;;5" finds the semicolon
// just before the 5. From index 0 the rest would be ";;;5", which reads as 0. No semicolon gives
// nullopt, while one followed by something other than a number gives 0.
TEST(OptionFileFieldTest, DeviceNumberFollowsTheFirstSemicolonFromTheFourthCharacter) {
  EXPECT_EQ(DeviceNumber("/d:GUS  ;6"), std::optional<uint16_t>(6));
  EXPECT_EQ(DeviceNumber("/d:DMA-SB-Stereo  ;1"), std::optional<uint16_t>(1));
  EXPECT_EQ(DeviceNumber("/d:;3"), std::optional<uint16_t>(3));
  EXPECT_EQ(DeviceNumber(";;;;5"), std::optional<uint16_t>(5))
      << "the first three are not searched";
  EXPECT_EQ(DeviceNumber("/d:Silence  ;x"), std::optional<uint16_t>(0));
  EXPECT_EQ(DeviceNumber("/d:Silence"), std::nullopt);
  EXPECT_EQ(DeviceNumber("/;8"), std::nullopt);
  EXPECT_EQ(DeviceNumber(""), std::nullopt);
}

}  // namespace
}  // namespace kalvero::loader
