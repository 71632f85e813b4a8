#include "platform/player/option_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/option_lines.h"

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
  EXPECT_EQ(o.rate, 22000);
  EXPECT_EQ(o.volume, 255);
  using Module = PlayEntry::Module;
  // Entries without a module file hold nullopt in its place. The lone slash that closes the list
  // adds no entry, so 8 programs give 8 entries.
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
  // SoundSection writes no rate line for devices 6 and 8, so their 44000 is the reader's own
  // figure and not taken from the file.
  for (Case c : {Case{1, SoundDevice::kStereo, 2, 44000}, Case{2, SoundDevice::kMono, 1, 8000},
                 Case{3, SoundDevice::kStereo, 2, 22000}, Case{4, SoundDevice::kMono, 1, 10000},
                 Case{5, SoundDevice::kMono, 1, 12000}, Case{6, SoundDevice::kGus, 2, 44000},
                 Case{7, SoundDevice::kMono, 1, 38000}, Case{8, SoundDevice::kSilence, 0, 44000}}) {
    OptionFileResult read =
        ReadOptionFile(Text(Joined(SoundSection(c.device, 11, 1016, 7, c.rate), ShowSequence())));
    ASSERT_TRUE(read.options) << c.device << ": " << read.error;
    EXPECT_EQ(read.options->device, c.kind) << c.device;
    EXPECT_EQ(read.options->OutputChannels(), c.outputs) << c.device;
    EXPECT_EQ(read.options->rate, c.rate) << c.device;
    EXPECT_EQ(read.options->irq, 11) << c.device;
    EXPECT_EQ(read.options->entries.size(), 8u) << c.device;
  }
}

TEST(OptionFile, IgnoresUnknownOptionsWithAWarning) {
  auto lines = Joined(SoundSection(2, 7, 544, 1, 22000), ShowSequence());
  lines.insert(lines.begin() + 3, "/mix:hard");
  // Goes in front of the closing slash line. The unknown /fade:3 is dropped but the entry around
  // it is kept, which makes 9 entries.
  lines.insert(lines.end() - 1, "/ kalvero.exe /off:5040 /fade:3 /sh:kalvero.009");
  // /loop stood at index 8, right after the 8 sound lines. The first insertion moved it to 9; the
  // second came after it and did not.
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
      {with("/irq:65536"), "line 3: /irq:65536 is not a number from 0 to 65535"},
      {with("/irq:-1"), "line 3: /irq:-1"},
      {with("/port:99999999999"), "line 3: /port:99999999999"},
      {with("/dma:65536"), "line 3: /dma:65536"},
      {with("/f:"), "line 3: /f: is not a number"},
      {with("/f:44k"), "line 3: /f:44k is not a number"},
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
    // Compares only the beginning, so a case gives as much of the message as matters to it.
    EXPECT_EQ(read.error.substr(0, c.lineAndReason.size()), c.lineAndReason);
  }
}

// The setup writes back values it took from an old file or the environment
// unchanged, so every number it can write has to play.
TEST(OptionFile, TakesAnyNumberTheSetupWritesBack) {
  struct Case {
    std::string line;
    int irq;
    int rate;
    std::string warning;  // empty: none
  };
  // An irq outside 2 to 15 is replaced by 7 with a warning, while odd port and dma values up to
  // 65535 bring none. A rate outside 4000 to 49170 becomes 44000, and even one far too long for 16
  // bits is only warned about, unlike a port of that length, which is refused. Neighbours such as
  // 3999 and 4000 pin down each limit. Values a case does not touch stay at the setup's irq 5 and
  // rate 22000.
  const std::vector<Case> cases = {
      {"/irq:0", 7, 22000, "line 3: /irq:0 is not a line from 2 to 15; ticking on line 7"},
      {"/irq:1", 7, 22000, "line 3: /irq:1 is not a line"},
      {"/irq:16", 7, 22000, "line 3: /irq:16 is not a line"},
      {"/irq:65535", 7, 22000, "line 3: /irq:65535 is not a line"},
      {"/irq:2", 2, 22000, ""},
      {"/irq:15", 15, 22000, ""},
      {"/dma:9", 5, 22000, ""},
      {"/dma:65535", 5, 22000, ""},
      {"/port:0", 5, 22000, ""},
      {"/port:65535", 5, 22000, ""},
      {"/f:0", 5, 44000, "line 3: /f:0 is not a rate from 4000 to 49170; mixing at 44000"},
      {"/f:3999", 5, 44000, "line 3: /f:3999 is not a rate"},
      {"/f:49171", 5, 44000, "line 3: /f:49171 is not a rate"},
      {"/f:99999999999", 5, 44000, "line 3: /f:99999999999 is not a rate"},
      {"/f:4000", 5, 4000, ""},
      {"/f:49170", 5, 49170, ""},
  };
  for (const Case& c : cases) {
    // The line replaces the setup's own irq, port, dma or frequency line.
    auto lines = Joined(SoundSection(1, 5, 544, 1, 22000), ShowSequence());
    std::string option = c.line.substr(0, c.line.find(':'));
    // The colon keeps the name from matching a longer option that merely starts with it.
    auto at = std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.starts_with(option + ":"); });
    ASSERT_NE(at, lines.end()) << c.line;
    lines.erase(at);
    lines.insert(lines.begin() + 2, c.line);
    OptionFileResult read = ReadOptionFile(Text(lines));
    ASSERT_TRUE(read.options) << c.line << ": " << read.error;
    EXPECT_EQ(read.options->irq, c.irq) << c.line;
    EXPECT_EQ(read.options->rate, c.rate) << c.line;
    EXPECT_EQ(read.options->entries.size(), 8u) << c.line;
    if (c.warning.empty()) {
      // The message is built only when the check fails, so front() is not called on an empty list.
      EXPECT_TRUE(read.warnings.empty()) << c.line << ": " << read.warnings.front();
    } else {
      ASSERT_EQ(read.warnings.size(), 1u) << c.line;
      EXPECT_EQ(read.warnings[0].substr(0, c.warning.size()), c.warning);
    }
  }
}

TEST(OptionFile, TakesBareLineFeedsAndOptionsInAnyCase) {
  // The entry needs neither a slash in front nor a closing slash line after it. File names keep
  // the case they are written in, and offset 0 is a valid place for a module.
  OptionFileResult read = ReadOptionFile("/D:gus\n/IRQ:2\n  KALVERO.EXE /OFF:0 /SH:KALVERO.001\n");
  ASSERT_TRUE(read.options) << read.error;
  EXPECT_EQ(read.options->device, SoundDevice::kGus);
  EXPECT_EQ(read.options->irq, 2);
  ASSERT_EQ(read.options->entries.size(), 1u);
  EXPECT_EQ(read.options->entries[0].module->file, "KALVERO.EXE");
}

}  // namespace
}  // namespace kalvero::player
