#pragma once
// A virtual PC with the built show's data container and a scripted player, on
// which the title part's scroll and scroller run inside a small test program.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/machine.h"
#include "platform/player/scripted_player.h"
#include "runtime/player/player_link.h"
#include "runtime/screen/picture_decoder.h"
#include "support/png_file.h"
#include "tests/support/test_program.h"

namespace kalvero::testing {

inline std::filesystem::path BuiltContainer() {
  return std::filesystem::path(KALVERO_BINARY_DIR) / "show" / "KALVERO.EXE";
}

// A stored picture decoded on the host: its pixels and its palette as the DAC
// takes it (components shifted right by 2).
struct StoredPicture {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(runtime::kPicturePixels);
  std::array<uint8_t, 768> dac{};
};

inline StoredPicture ReadStoredPicture(uint32_t offset, uint16_t length) {
  std::ifstream in(BuiltContainer(), std::ios::binary);
  in.seekg(offset);
  std::vector<uint8_t> bytes(length);
  in.read(reinterpret_cast<char*>(bytes.data()), length);
  EXPECT_TRUE(in) << "container too short at " << offset;
  StoredPicture picture;
  const runtime::DecodedPicture decoded = runtime::DecodePicture(
      bytes,
      std::span<uint8_t, runtime::kPicturePixels>(picture.pixels.data(), runtime::kPicturePixels));
  EXPECT_TRUE(decoded.complete());
  for (size_t i = 0; i < 768; ++i) {
    picture.dac[i] = static_cast<uint8_t>(bytes[decoded.streamBytes + 1 + i] >> 2);
  }
  return picture;
}

// The container offsets of the pictures, as the title part reads them.
inline constexpr uint32_t kTitleLogoOffset = 379174;
inline constexpr uint16_t kTitleLogoLength = 5154;
inline constexpr uint32_t kSpireOffset = 384200;
inline constexpr uint16_t kSpireLength = 5464;
inline constexpr uint32_t kCathedralOffset = 389536;
inline constexpr uint16_t kCathedralLength = 21873;

// With KALVERO_TEST_PICTURES set to a directory, writes a frame there as a PNG
// to look at; otherwise does nothing.
inline void SaveFrameIfAsked(const Frame& frame, const std::string& name) {
  const char* dir = std::getenv("KALVERO_TEST_PICTURES");
  if (!dir) return;
  std::string error;
  EXPECT_TRUE(png::WritePngFile(std::filesystem::path(dir) / (name + ".png"), frame.width,
                                frame.height, png::Colour::kRgb, frame.ToRgb(), &error))
      << error;
}

class TitleScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(BuiltContainer(), dirs_.show() / "KALVERO.EXE");
    pc_.dos().SetRoots(dirs_.show(), dirs_.driveC());
    ASSERT_EQ(player_.Install(), 0);
    // Between the part and the player's control entry, to see every code.
    const FarPtr original = player_.resident().controlEntry();
    const FarPtr interceptor = pc_.RegisterCallback(
        "test control entry", [this, original](Registers& regs, std::span<const uint16_t> args) {
          if (!args.empty()) controlCodes_.push_back(args[0]);
          pc_.FarCall(original, regs, args);
        });
    pc_.memory().WriteFarPtr(player_.resident().block() + player::block::kControlEntry,
                             interceptor);
    pc_.AddFrameListener([this](const Frame& frame) {
      if (onFrame_) onFrame_(frame);
    });
  }

  // Runs `body` as a program that has found the player.
  ProgramOutcome RunWithPlayer(const std::function<void(Machine&, runtime::PlayerLink&)>& body) {
    return RunAsProgram(pc_, [&body](Machine& pc) {
      runtime::PlayerLink link(pc);
      ASSERT_TRUE(link.PlayerDetect());
      body(pc, link);
    });
  }

  // Polling on, `polls` polls, polling off.
  static std::vector<uint16_t> PolledStretch(size_t polls) {
    std::vector<uint16_t> codes(polls + 2, player::control::kPoll);
    codes.front() = player::control::kPollingOn;
    codes.back() = player::control::kPollingOff;
    return codes;
  }

  Machine pc_;
  TempDirs dirs_;
  player::ScriptedPlayer player_{pc_, player::PlayerScript{}};
  std::vector<uint16_t> controlCodes_;
  std::function<void(const Frame&)> onFrame_;
};

}  // namespace kalvero::testing
