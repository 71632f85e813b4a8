/*
 * Turns module bytes into a ModulePlayer in two steps, reading and then creating, and reports a
 * failure of either to the running test.
 */
#pragma once
// A test module ready to play, and the effect numbers the test songs use.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/player/module_player.h"

namespace kalvero::player::testing {

constexpr uint8_t kTonePortamento = 0x3;
constexpr uint8_t kSync = 0x8;
constexpr uint8_t kPatternBreak = 0xD;
constexpr uint8_t kExtended = 0xE;
constexpr uint8_t kSetSpeed = 0xF;

inline std::unique_ptr<ModulePlayer> PlayModule(const std::vector<uint8_t>& bytes, int rate = 44100,
                                                int channels = 2, bool loop = true) {
  std::string error;
  auto image = ReadModule(bytes, error);
  // EXPECT does not leave the function, so a failed read needs its own return before the image is
  // dereferenced. The caller then gets null.
  EXPECT_TRUE(image) << error;
  if (!image) return nullptr;
  auto player = ModulePlayer::Create(std::move(*image), rate, channels, loop, error);
  EXPECT_TRUE(player) << error;
  return player;
}

}  // namespace kalvero::player::testing
