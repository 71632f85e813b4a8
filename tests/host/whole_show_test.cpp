// The built show as a user starts it: build/kalvero on a copy of the show
// directory, with the virtual PC's usual environment, the real player and
// every program the build registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/session/show_programs.h"
#include "platform/program.h"
#include "tests/host/end_screen_text.h"
#include "tests/host/run_kalvero.h"
#include "tests/host/wav_reader.h"
#include "tests/support/temp_dir.h"

namespace kalvero::host {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

// Past the end of the whole show: its three modules play for about seven
// minutes once every part is built.
constexpr const char* kPowerOff = "600";

TEST(WholeShowTest, RunDemoPlaysTheMusicOnTheUltraSoundThroughEveryBuiltPart) {
  ProgramRegistry registry;
  RegisterShowPrograms(registry);
  ASSERT_NE(registry.FindByFileName("KALVERO.004"), nullptr) << "the plasma part";
  ASSERT_NE(registry.FindByFileName("KALVERO.006"), nullptr) << "the landscape flight part";

  // The sound of the whole run is about 100 MB: gone however the test ends.
  const kalvero::testing::TempDir root("kalvero-show");
  const fs::path show = root / "show";
  fs::copy(fs::path(KALVERO_BINARY_DIR) / "show", show, fs::copy_options::recursive);
  // Empty values: the host's own defaults, whatever the caller's shell holds.
  const RunResult run = RunCommand(
      {KalveroBinary().string(), "--headless", "--show-dir", show.string(), "--drive-c",
       (root / "c").string(), "--keys", "Enter@3", "--wav", "show.wav", "--until", kPowerOff},
      root, root, {"ULTRASND=", "BLASTER="});

  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "") << "no run-time error, no vector left hooked";

  const std::string file = ReadText(show / "KALVERO.CFG");
  ASSERT_NE(file.find("/loop"), std::string::npos) << file;
  EXPECT_EQ(file.substr(0, file.find("/loop")),
            ";Quintavarelle sound configuration file\r\n/d:GUS  ;6\r\n/irq:5\r\n/port:576\r\n"
            "/v:255\r\n\r\n");

  for (char n = '1'; n <= '8'; ++n) {
    const std::string part = std::string("KALVERO.00") + n;
    const std::string complaint = std::string("cannot run kalvero.00") + n + ": ";
    SCOPED_TRACE(part);
    if (registry.FindByFileName(part)) {
      EXPECT_EQ(run.out.find(complaint), std::string::npos) << run.out;
    } else {
      // Its file is there, but no built program answers to it yet.
      EXPECT_NE(run.out.find(complaint + "invalid format"), std::string::npos) << run.out;
    }
  }

  const auto wav = ReadWav(root / "show.wav");
  ASSERT_TRUE(wav.has_value());
  EXPECT_EQ(wav->rate, 44000);
  EXPECT_EQ(wav->channels, 2);
  int peak = 0;
  for (int16_t s : wav->samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  EXPECT_GT(peak, 1000) << "the music is heard";

  const std::string endScreen = EndScreenText();
  ASSERT_GE(run.out.size(), endScreen.size()) << run.out;
  EXPECT_EQ(run.out.substr(run.out.size() - endScreen.size()), endScreen)
      << "the loader's end screen before the power-off";
}

}  // namespace
}  // namespace kalvero::host
