#include "host/window/pc_keys.h"

#include <gtest/gtest.h>

namespace kalvero::host {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(PcKeysTest, NamesGiveSetOneCodesWithPrefixForGreyKeys) {
  struct Case {
    const char* name;
    Bytes make;
    Bytes release;
  };
  // A release repeats the make code with the top bit of its last byte set: 0x1C becomes 0x9C, and
  // 0xE0 0x48 becomes 0xE0 0xC8, the prefix unchanged. The mixed spellings show that case does not
  // matter.
  const Case cases[] = {
      {"Escape", {0x01}, {0x81}},
      {"enter", {0x1C}, {0x9C}},
      {"A", {0x1E}, {0x9E}},
      {"z", {0x2C}, {0xAC}},
      {"1", {0x02}, {0x82}},
      {"0", {0x0B}, {0x8B}},
      {"Space", {0x39}, {0xB9}},
      {"F1", {0x3B}, {0xBB}},
      {"F10", {0x44}, {0xC4}},
      {"F12", {0x58}, {0xD8}},
      {"Up", {0xE0, 0x48}, {0xE0, 0xC8}},
      {"DOWN", {0xE0, 0x50}, {0xE0, 0xD0}},
      {"Left", {0xE0, 0x4B}, {0xE0, 0xCB}},
      {"Right", {0xE0, 0x4D}, {0xE0, 0xCD}},
      {"KeypadEnter", {0xE0, 0x1C}, {0xE0, 0x9C}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto key = FindKeyByName(c.name);
    ASSERT_TRUE(key);
    EXPECT_EQ(MakeBytes(*key), c.make);
    EXPECT_EQ(BreakBytes(*key), c.release);
  }
  EXPECT_FALSE(FindKeyByName("Hyper"));
  EXPECT_FALSE(FindKeyByName(""));
}

TEST(PcKeysTest, ScriptListsKeysAtTheirVirtualTimes) {
  auto script = ParseKeyScript("Enter@3,Down@4.25,Escape@0");
  ASSERT_EQ(script.error, "");
  ASSERT_EQ(script.keys.size(), 3u);
  EXPECT_EQ(script.keys[0].key, *FindKeyByName("Enter"));
  EXPECT_EQ(script.keys[0].time, 3 * kSecond);
  EXPECT_EQ(script.keys[1].time, 4250 * kMillisecond);
  // Escape stays third though its time is the earliest: entries keep the order written.
  EXPECT_EQ(script.keys[2].time, 0);
}

TEST(PcKeysTest, BadScriptsAreRefusedWhole) {
  for (const char* text : {"", "Enter", "Enter@", "@3", "Enter@-1", "Enter@3,", "Warp@3",
                           "Enter@3s", "Enter@3,Down"}) {
    SCOPED_TRACE(text);
    auto script = ParseKeyScript(text);
    EXPECT_NE(script.error, "");
    // In "Enter@3,Down" the first entry is good, yet it is dropped too.
    EXPECT_TRUE(script.keys.empty());
  }
}

}  // namespace
}  // namespace kalvero::host
