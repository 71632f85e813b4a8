#include "platform/player/option_file.h"

#include <gtest/gtest.h>

#include "tests/platform/player/option_lines.h"

namespace kalvero::player {
namespace {

using testing::Joined;
using testing::ShowSequence;
using testing::SoundSection;
using testing::Text;

TEST(OptionFile, ReadsTheShowAsTheSetupAndTheLoaderWriteIt) {
  OptionFileResult read =
      ReadOptionFile(Text(Joined(SoundSection(1, 5, 544, 1, 22000), ShowSequence())));
  ASSERT_TRUE(read.options) << read.error;
  EXPECT_TRUE(read.warnings.empty());
  const PlayerOptions& o = *read.options;
  EXPECT_TRUE(o.loop);
  EXPECT_EQ(o.device, SoundDevice::kStereo);
  EXPECT_EQ(o.irq, 5);
  EXPECT_EQ(o.port, 544);
  EXPECT_EQ(o.dma, 1);
  EXPECT_EQ(o.rate, 22000);
  EXPECT_EQ(o.volume, 255);
  using Module = PlayEntry::Module;
  std::vector<PlayEntry> expected = {{Module{"kalvero.exe", 5040}, "kalvero.001"},
                                     {Module{"kalvero.exe", 123050}, "kalvero.002"},
                                     {std::nullopt, "kalvero.003"},
                                     {std::nullopt, "kalvero.004"},
                                     {std::nullopt, "kalvero.005"},
                                     {std::nullopt, "kalvero.006"},
                                     {std::nullopt, "kalvero.007"},
                                     {Module{"kalvero.exe", 227566}, "kalvero.008"}};
  EXPECT_EQ(o.entries, expected);
}

TEST(OptionFile, ReadsEachDevicesSoundSection) {
  struct Case {
    int device;
    SoundDevice kind;
    int outputs;
    int rate;  // what the player mixes at
  };
  for (Case c : {Case{1, SoundDevice::kStereo, 2, 44000}, Case{2, SoundDevice::kMono, 1, 8000},
                 Case{3, SoundDevice::kStereo, 2, 22000}, Case{4, SoundDevice::kMono, 1, 10000},
                 Case{5, SoundDevice::kMono, 1, 12000}, Case{6, SoundDevice::kGus, 2, 44000},
                 Case{7, SoundDevice::kMono, 1, 38000}, Case{8, SoundDevice::kSilence, 0, 44000}}) {
    OptionFileResult read =
        ReadOptionFile(Text(Joined(SoundSection(c.device, 11, 1016, 7, c.rate), ShowSequence())));
    ASSERT_TRUE(read.options) << c.device << ": " << read.error;
    EXPECT_TRUE(read.options->deviceGiven);
    EXPECT_EQ(read.options->device, c.kind) << c.device;
    EXPECT_EQ(read.options->OutputChannels(), c.outputs) << c.device;
    EXPECT_EQ(read.options->rate, c.rate) << c.device;
    EXPECT_EQ(read.options->irq, 11) << c.device;
    EXPECT_EQ(read.options->port, 1016) << c.device;
    EXPECT_EQ(read.options->entries.size(), 8u) << c.device;
  }
}

TEST(OptionFile, IgnoresUnknownOptionsWithAWarning) {
  auto lines = Joined(SoundSection(2, 7, 544, 1, 22000), ShowSequence());
  lines.insert(lines.begin() + 3, "/mix:hard");
  lines.insert(lines.end() - 1, "/ kalvero.exe /off:5040 /fade:3 /sh:kalvero.009");
  lines.erase(lines.begin() + 9);  // no /loop
  OptionFileResult read = ReadOptionFile(Text(lines));
  ASSERT_TRUE(read.options) << read.error;
  ASSERT_EQ(read.warnings.size(), 2u);
  EXPECT_NE(read.warnings[0].find("line 4: unknown option /mix:hard"), std::string::npos)
      << read.warnings[0];
  EXPECT_NE(read.warnings[1].find("/fade:3"), std::string::npos);
  EXPECT_FALSE(read.options->loop);
  ASSERT_EQ(read.options->entries.size(), 9u);
  EXPECT_EQ(read.options->entries.back().program, "kalvero.009");
}

TEST(OptionFile, RefusesTruncatedAndMalformedFiles) {
  const std::string good = Text(Joined(SoundSection(1, 5, 544, 1, 22000), ShowSequence()));
  struct Case {
    std::string text;
    std::string lineAndReason;
  };
  auto with = [&](const std::string& line) {
    auto lines = Joined(SoundSection(1, 5, 544, 1, 22000), ShowSequence());
    lines.insert(lines.begin() + 2, line);
    return Text(lines);
  };
  std::vector<Case> cases = {
      {good.substr(0, good.size() - 1), "line 18: the file ends in the middle"},
      {good.substr(0, good.find("/off:123050") + 7), "line 11: the file ends in the middle"},
      {"", "line 0: the file has no play list"},
      {Text(SoundSection(6, 7, 544, 0, 0)), "line 6: the file has no play list"},
      {with("/irq:1"), "line 3: /irq:1 is not a number from 2 to 15"},
      {with("/irq:16"), "line 3: /irq:16"},
      {with("/f:50000"), "line 3: /f:50000"},
      {with("/v:256"), "line 3: /v:256"},
      {with("/dma:x"), "line 3: /dma:x"},
      {with("/port:"), "line 3: /port:"},
      {with("/d:SoundMaster"), "line 3: unknown sound device"},
      {with("/loop:2"), "line 3: /loop takes no value"},
      {with("this is not an option"), "line 3: more than one module file"},
      {with("kalvero.exe /sh:kalvero.001"), "line 3: module file kalvero.exe without /off:"},
      {with("/ /off:5040 /sh:kalvero.001"), "line 3: /off: without a module file"},
      {with("/ kalvero.exe /off:99999999999 /sh:kalvero.001"), "line 3: /off:99999999999"},
      {with("/ /sh:"), "line 3: /sh: without a program name"},
      {with("/ /sh:a /sh:b"), "line 3: two /sh:"},
      {with(std::string("/irq:5\x01", 7)), "line 3: holds characters that are not text"},
      {with("/v:255\xE9"), "line 3: holds characters that are not text"},
      {with(std::string(256, ' ')), "line 3: longer than 255 characters"},
      {std::string("\0\0\0\0", 4), "line 1: the file ends in the middle"},
  };
  for (const Case& c : cases) {
    OptionFileResult read = ReadOptionFile(c.text);
    EXPECT_FALSE(read.options) << c.lineAndReason;
    EXPECT_EQ(read.error.substr(0, c.lineAndReason.size()), c.lineAndReason);
  }
}

TEST(OptionFile, TakesBareLineFeedsAndOptionsInAnyCase) {
  OptionFileResult read = ReadOptionFile("/D:gus\n/IRQ:2\n  KALVERO.EXE /OFF:0 /SH:KALVERO.001\n");
  ASSERT_TRUE(read.options) << read.error;
  EXPECT_EQ(read.options->device, SoundDevice::kGus);
  EXPECT_EQ(read.options->irq, 2);
  ASSERT_EQ(read.options->entries.size(), 1u);
  EXPECT_EQ(read.options->entries[0].module->file, "KALVERO.EXE");
}

}  // namespace
}  // namespace kalvero::player
