/*
 * Checks the module codec from single notes up to whole files. Names, periods and rates are
 * compared with one another, then modules built in memory pass through EncodeModule and
 * DecodeModule and are checked at fixed byte offsets. The byte tests all start from SmallModule,
 * so its sizes and its one filled cell recur in the offsets they use. Encoded bytes also go to the
 * player's own header reader, so a disagreement between writer and player shows here.
 */
#include "artwork/music/protracker.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kalvero::music {
namespace {

Module SmallModule() {
  Module module;
  module.title = "test";
  module.signature = "M.K.";
  module.channels = 4;
  // Three orders over two patterns: the song length byte must be 3 while only two patterns are
  // stored.
  module.orders = {0, 1, 0};
  module.patterns.assign(2, Pattern(4));
  module.patterns[1].At(5, 2) = {13, 17, 0xC, 0x20};  // C-2, sample 17 (high nibble used)
  module.samples[16].name = "tone";
  module.samples[16].volume = 40;
  module.samples[16].data = {1, 2, 3, 4, 5, 6};
  // The loop ends exactly at the sample's end (2 + 4 = 6), the furthest it may reach.
  module.samples[16].loopStart = 2;
  module.samples[16].loopLength = 4;
  return module;
}

TEST(Notes, NamesPeriodsAndRatesAgree) {
  EXPECT_EQ(ParseNote("C-1"), 1);
  EXPECT_EQ(ParseNote("A#2"), 23);
  EXPECT_EQ(ParseNote("B-3"), 36);
  EXPECT_EQ(ParseNote("---"), 0);
  // Near misses: octaves 0 and 4 lie outside 1 to 3, B has no sharp, and "C#" lacks its octave.
  for (const char* bad : {"C-4", "H-2", "C#", "B#2", "-C2", "C-0"})
    EXPECT_FALSE(ParseNote(bad)) << bad;
  EXPECT_EQ(PeriodOfNote(1), 856);
  EXPECT_EQ(PeriodOfNote(13), 428);
  EXPECT_EQ(PeriodOfNote(36), 113);
  EXPECT_EQ(PeriodOfNote(37), 0);
  for (int note = 1; note <= kNoteCount; ++note) {
    EXPECT_EQ(NoteOfPeriod(PeriodOfNote(note)), note);
    EXPECT_EQ(ParseNote(NoteName(note)), note);
  }
  EXPECT_NEAR(PlaybackRate(13), 8287.1, 0.1);
}

TEST(ModuleBytes, RoundTripAndLayout) {
  const Module module = SmallModule();
  const std::vector<uint8_t> bytes = EncodeModule(module);
  // A four-channel pattern takes 64 rows x 4 channels x 4 bytes = 1024; the 6 is the sample data.
  ASSERT_EQ(bytes.size(), kHeaderBytes + 2 * 1024 + 6);
  EXPECT_EQ(bytes.size(), EncodedSize(module));
  EXPECT_EQ(bytes[950], 3);    // song length
  EXPECT_EQ(bytes[951], 127);  // restart
  EXPECT_EQ(std::string(bytes.begin() + 1080, bytes.begin() + 1084), "M.K.");
  // sample 17: words of length, loop start and loop length
  const size_t header = 20 + 16 * 30;
  // Words are stored high byte first, so these offsets are the low bytes: 6, 2 and 4 bytes become
  // 3, 1 and 2 words.
  EXPECT_EQ(bytes[header + 23], 3);
  EXPECT_EQ(bytes[header + 27], 1);
  EXPECT_EQ(bytes[header + 29], 2);
  // cell: sample high nibble | period high, period low, sample low nibble | effect, param
  const size_t cell = kHeaderBytes + 1024 + (5 * 4 + 2) * 4;
  // Period 428 is 0x1AC and sample 17 is 0x11, so the four bytes are 11 AC 1C 20.
  EXPECT_EQ(bytes[cell], 0x10 | (428 >> 8));
  EXPECT_EQ(bytes[cell + 1], 428 & 0xFF);
  EXPECT_EQ(bytes[cell + 2], 0x1C);
  EXPECT_EQ(bytes[cell + 3], 0x20);

  const Module back = DecodeModule(bytes);
  EXPECT_EQ(back.patterns[1].At(5, 2), module.patterns[1].At(5, 2));
  EXPECT_EQ(back.samples[16].data, module.samples[16].data);
  EXPECT_EQ(back.orders, module.orders);
  // Comparing all bytes also covers what the encoder writes but no line above names, such as the
  // sample's volume.
  EXPECT_EQ(EncodeModule(back), bytes);
}

TEST(ModuleBytes, SixChannelPatterns) {
  Module module = SmallModule();
  module.signature = "6CHN";
  module.channels = 6;
  // The patterns are replaced because those from SmallModule were made for four channels.
  module.patterns.assign(2, Pattern(6));
  // The last cell of the pattern, so a wrong row stride would misplace it.
  module.patterns[0].At(63, 5) = {36, 1, 0xF, 0x03};
  const std::vector<uint8_t> bytes = EncodeModule(module);
  EXPECT_EQ(bytes.size(), kHeaderBytes + 2 * 1536 + 6);
  EXPECT_EQ(DecodeModule(bytes).patterns[0].At(63, 5), module.patterns[0].At(63, 5));
}

// What the generator writes the player reads: every signature, its channels
// and the whole length.
TEST(ModuleBytes, ThePlayerReadsEverySignatureAsWritten) {
  for (const auto& [signature, channels] : std::vector<std::pair<std::string, int>>{
           {"M.K.", 4}, {"M!K!", 4}, {"4CHN", 4}, {"6CHN", 6}, {"8CHN", 8}}) {
    Module module = SmallModule();
    module.signature = signature;
    module.channels = channels;
    module.patterns.assign(2, Pattern(channels));
    const std::vector<uint8_t> bytes = EncodeModule(module);
    std::string error;
    const auto header = player::ReadModuleHeader(bytes, error);
    ASSERT_TRUE(header) << signature << ": " << error;
    EXPECT_EQ(header->channels, channels) << signature;
    EXPECT_EQ(header->length, bytes.size()) << signature;
    EXPECT_EQ(DecodeModule(bytes).channels, channels) << signature;
  }
}

TEST(ModuleBytes, MalformedModulesAreRefused) {
  const std::vector<uint8_t> good = EncodeModule(SmallModule());
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  cases.push_back({"short header", {good.begin(), good.begin() + 1000}});
  // Sample data comes last, so the header still promises 6 bytes where 5 remain.
  cases.push_back({"truncated sample", {good.begin(), good.end() - 1}});
  auto longer = good;
  longer.push_back(0);
  cases.push_back({"trailing byte", longer});
  auto signature = good;
  signature[1080] = 'X';
  cases.push_back({"signature", signature});
  auto loop = good;
  loop[20 + 16 * 30 + 29] = 3;  // loop of 6 bytes from 2 in a 6-byte sample
  cases.push_back({"loop outside", loop});
  auto period = good;
  // Only the low byte changes: 0x1AC becomes 0x1AB, or 427, one off C-2's 428.
  period[kHeaderBytes + 1024 + (5 * 4 + 2) * 4 + 1] = 0xAB;
  cases.push_back({"period not a note", period});
  auto length = good;
  length[950] = 0;
  cases.push_back({"no orders", length});
  auto hidden = good;
  hidden[952 + 100] = 128;  // past the song's end, but a pattern no module has
  cases.push_back({"pattern 128", hidden});
  for (const Case& c : cases) EXPECT_THROW(DecodeModule(c.bytes), std::runtime_error) << c.what;
}

}  // namespace
}  // namespace kalvero::music
