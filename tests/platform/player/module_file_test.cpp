/*
 * Builds small modules in memory and checks that the reader gets their layout right, refuses
 * damaged ones and lifts the sync cells out of the pattern data. ReadModuleHeader judges the
 * header alone, while ReadModule needs the whole file and returns a playable copy together with
 * the list of sync cells. What is expected is either a count put into the builder or the bytes of
 * a second builder that never had the cells.
 */
#include "platform/player/module_file.h"

#include <gtest/gtest.h>

#include "tests/support/module_builder.h"

namespace kalvero::player {
namespace {

using testing::Cell;
using testing::ModuleBuilder;

TEST(ModuleFile, HeaderGivesChannelsPatternsAndTheWholeLength) {
  for (int channels : {4, 6}) {
    ModuleBuilder b(channels);
    b.AddPattern();
    b.AddPattern();
    b.AddPattern();
    b.SetOrders({1, 0});
    // The song itself names patterns 1 and 0 only. The count must come from the whole order table,
    // highest entry plus one, or the length would be one pattern short.
    b.SetHiddenOrder(100, 2);  // named past the song's end: still stored
    std::vector<uint8_t> bytes = b.Build();
    std::string error;
    auto header = ReadModuleHeader(bytes, error);
    ASSERT_TRUE(header) << error;
    EXPECT_EQ(header->channels, channels);
    EXPECT_EQ(header->patterns, 3);
    EXPECT_EQ(header->songLength, 2);
    EXPECT_EQ(header->length, bytes.size());
  }
}

TEST(ModuleFile, RefusesWhatIsNoModule) {
  ModuleBuilder b(4);
  b.AddPattern();
  const std::vector<uint8_t> good = b.Build();
  struct Case {
    const char* what;
    void (*spoil)(std::vector<uint8_t>&);
  };
  // Each case breaks one rule of a good module. The header is 1084 bytes, its last four the
  // signature at 1080; the song length at 950 runs from 1 to 128, and the orders from 952 on must
  // stay below 128.
  for (const Case& c : {
           Case{"short header", [](std::vector<uint8_t>& m) { m.resize(1083); }},
           Case{"signature", [](std::vector<uint8_t>& m) { m[1080] = 'X'; }},
           Case{"song length 0", [](std::vector<uint8_t>& m) { m[950] = 0; }},
           Case{"song length 129", [](std::vector<uint8_t>& m) { m[950] = 129; }},
           Case{"order 128", [](std::vector<uint8_t>& m) { m[952 + 5] = 128; }},
       }) {
    std::vector<uint8_t> bytes = good;
    c.spoil(bytes);
    std::string error;
    EXPECT_FALSE(ReadModuleHeader(bytes, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // One byte short at the end: the header is intact and still reads, but the sample or pattern
  // data it promises is not all there.
  std::vector<uint8_t> cut(good.begin(), good.end() - 1);
  std::string error;
  EXPECT_TRUE(ReadModuleHeader(cut, error));
  EXPECT_FALSE(ReadModule(cut, error));
  EXPECT_NE(error.find("cut short"), std::string::npos) << error;
}

TEST(ModuleFile, TakesTheSyncCellsOutAndKeepsTheirNotes) {
  ModuleBuilder with(6), without(6);
  for (ModuleBuilder* b : {&with, &without}) {
    b->AddPattern();
    b->AddPattern();
    b->SetOrders({0, 1});
    b->Set(0, 0, 0, {0, 1, 0xC, 0x20});
  }
  // 8xy with and without a note and sample (sample 17 has a high nibble).
  with.Set(0, 0, 5, {-1, 0, 0x8, 0x01});
  // Parameter 32h splits into index 3 and value 2. Sample 17 is 11h, whose low nibble shares a
  // byte with the effect number, so taking out the effect must not clear that whole byte.
  with.Set(0, 10, 2, {12, 17, 0x8, 0x32});
  without.Set(0, 10, 2, {12, 17, 0, 0});
  with.Set(1, 63, 0, {-1, 0, 0x8, 0xFF});
  with.Set(1, 63, 4, {-1, 0, 0x8, 0x00});

  std::string error;
  auto image = ReadModule(with.Build(), error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->playable, without.Build());
  // Each entry is pattern, row, channel, index, value, in song data order. Parameter 00h is a sync
  // cell like the others and is listed too.
  std::vector<SyncCell> expected = {
      {0, 0, 5, 0, 1}, {0, 10, 2, 3, 2}, {1, 63, 0, 15, 15}, {1, 63, 4, 0, 0}};
  EXPECT_EQ(image->syncCells, expected);

  auto row = image->SyncCellsAt(1, 63);
  ASSERT_EQ(row.size(), 2u);
  EXPECT_EQ(row[0].channel, 0);
  EXPECT_EQ(row[1].channel, 4);
  EXPECT_TRUE(image->SyncCellsAt(0, 1).empty());
  EXPECT_TRUE(image->SyncCellsAt(1, 0).empty());
}

}  // namespace
}  // namespace kalvero::player
