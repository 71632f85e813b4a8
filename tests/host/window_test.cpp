#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/window/viewport.h"
#include "tests/host/run_kalvero.h"
#include "tests/host/wav_reader.h"
#include "tests/support/png_reader.h"
#include "tests/support/temp_dir.h"

namespace kalvero::host {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

constexpr int kCellWidth = 20;  // the test card's bars
constexpr int kCellHeight = 11;

// A real window under Xvfb, driven by xdotool and photographed by import;
// resized to 1000 x 600 before the picture is taken.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string tool = MissingWindowTool(); !tool.empty()) GTEST_SKIP() << "no " << tool;
    fs::create_directories(root_ / "show");
    fs::create_directories(root_ / "out");
    fs::create_directories(root_ / "scratch");
  }

  kalvero::testing::TempDir root_{"kalvero-window"};
};

TEST_F(WindowTest, ShowsTheScanOutClosesOnEscapeAndStopsOnInterrupt) {
  // The scan-out of the test card, taken headless.
  RunResult card = RunCommand({KalveroBinary().string(), "--headless", "--program", "testcard",
                               "--until", "1", "--screenshot", "0.5:card.png", "--show-dir",
                               (root_ / "show").string(), "--drive-c", (root_ / "c").string()},
                              root_ / "scratch", root_ / "scratch");
  ASSERT_EQ(card.status, 0) << card.err;
  auto scanOut = ReadPng(root_ / "scratch" / "card.png");
  ASSERT_TRUE(scanOut);

  RunResult session = RunCommand(
      OnPrivateDisplay(
          90, {fs::path(KALVERO_SOURCE_DIR) / "tests/host/window_session.sh",
               KalveroBinary().string(), (root_ / "show").string(), (root_ / "out").string()}),
      root_ / "out", root_ / "scratch");
  ASSERT_EQ(session.status, 0) << session.err << session.out;
  const fs::path out = root_ / "out";

  auto window = ReadPng(out / "window.png");
  ASSERT_TRUE(window) << ReadText(out / "first.err");
  Rect place = PlacePicture(320, 200, window->width, window->height, Aspect::kFourThree);
  ASSERT_GT(place.w, 0);
  // Every bar, at its centre, in the colour the scan-out has there.
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      int x = column * kCellWidth + kCellWidth / 2;
      int y = row * kCellHeight + kCellHeight / 2;
      int wx = place.x + (2 * x + 1) * place.w / 640;
      int wy = place.y + (2 * y + 1) * place.h / 400;
      ASSERT_EQ(window->At(wx, wy), scanOut->At(x, y)) << "bar " << row * 16 + column;
    }
  }
  // The window was made wider than 4:3: black bars left and right.
  ASSERT_EQ(window->width, 1000);
  EXPECT_EQ(place.x, 100);
  EXPECT_EQ(window->At(50, window->height / 2), 0u);
  EXPECT_EQ(window->At(950, window->height / 2), 0u);

  // Ctrl+F5: a numbered PNG of the raw picture and a note.
  auto shot = ReadPng(out / "kalvero-0001.png");
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width, 320);
  EXPECT_EQ(shot->height, 200);
  EXPECT_EQ(shot->At(30, 16), scanOut->At(30, 16));
  std::string firstErr = ReadText(out / "first.err");
  EXPECT_NE(firstErr.find("screenshot kalvero-0001.png"), std::string::npos) << firstErr;

  // Ctrl+Alt+F5 twice: a recording of about a second, its size said.
  EXPECT_NE(firstErr.find("recorded kalvero-0001.mkv: "), std::string::npos) << firstErr;
  if (!FindInPath("ffprobe").empty()) {
    RunResult probe = RunCommand(
        {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
         "stream=codec_name,width,height,sample_aspect_ratio,nb_read_frames", "-of", "csv=p=0",
         (out / "kalvero-0001.mkv").string()},
        root_ / "scratch", root_ / "scratch");
    ASSERT_EQ(probe.status, 0) << probe.err;
    EXPECT_EQ(probe.out.rfind("h264,640,400,5:6,", 0), 0u) << probe.out;
    const int frames = std::atoi(probe.out.substr(probe.out.rfind(',') + 1).c_str());
    EXPECT_GT(frames, 40) << probe.out;
    EXPECT_LT(frames, 200) << probe.out;
  }

  // Escape ended the test card: a clean exit.
  EXPECT_EQ(ReadText(out / "first.status"), "0\n") << firstErr;
  // Ctrl+C: off at once, quietly, with the shell's status for SIGINT.
  std::string secondErr = ReadText(out / "second.err");
  EXPECT_EQ(ReadText(out / "second.status"), "130\n") << secondErr;
  EXPECT_EQ(secondErr.find("rror"), std::string::npos) << secondErr;

  // Alt+Pause: the picture dimmed under a white pause sign, then as it was;
  // the PC's clock stood still meanwhile (its virtual time is shorter than
  // the run by the time paused, 1.7 s at least).  Its picture after the end
  // cannot be: status 1.
  EXPECT_EQ(ReadText(out / "third.status"), "1\n") << ReadText(out / "third.err");
  auto paused = ReadPng(out / "paused.png");
  auto resumed = ReadPng(out / "resumed.png");
  ASSERT_TRUE(paused && resumed) << ReadText(out / "third.err");
  Rect at = PlacePicture(320, 200, paused->width, paused->height, Aspect::kFourThree);
  const int barX = at.x + at.w / 2 - at.h / 20 - at.h / 40, barY = at.y + at.h / 2;
  EXPECT_EQ(paused->At(barX, barY), 0xFFFFFFu);
  auto brightness = [](uint32_t rgb) {
    return (rgb >> 16 & 0xFF) + (rgb >> 8 & 0xFF) + (rgb & 0xFF);
  };
  int dimmer = 0, bars = 0;
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      int x = column * kCellWidth + kCellWidth / 2, y = row * kCellHeight + kCellHeight / 2;
      int wx = at.x + (2 * x + 1) * at.w / 640, wy = at.y + (2 * y + 1) * at.h / 400;
      EXPECT_EQ(resumed->At(wx, wy), scanOut->At(x, y)) << "bar " << row * 16 + column;
      if (brightness(scanOut->At(x, y)) == 0) continue;
      ++bars;
      if (brightness(paused->At(wx, wy)) < brightness(scanOut->At(x, y))) ++dimmer;
    }
  }
  EXPECT_GT(dimmer, bars * 9 / 10);
  const std::string thirdErr = ReadText(out / "third.err");
  const std::string said = "the run ended at ";
  const size_t saidAt = thirdErr.find(said);
  ASSERT_NE(saidAt, std::string::npos) << thirdErr;
  const double virtualSeconds = std::strtod(thirdErr.c_str() + saidAt + said.size(), nullptr);
  const double wallSeconds = std::stod(ReadText(out / "wall.ms")) / 1000;
  EXPECT_LT(virtualSeconds, wallSeconds - 1.7);
  EXPECT_GT(virtualSeconds, 0.5);

  // Ctrl+Alt+F5 within a part: the recording starts in the part's chapter.
  const std::string fourthErr = ReadText(out / "fourth.err");
  EXPECT_NE(fourthErr.find("recorded kalvero-0002.mkv: "), std::string::npos) << fourthErr;
  if (!FindInPath("ffprobe").empty()) {
    RunResult chapters = RunCommand({"ffprobe", "-v", "error", "-show_chapters", "-show_entries",
                                     "chapter=start_time:chapter_tags=title", "-of", "csv=p=0",
                                     (out / "kalvero-0002.mkv").string()},
                                    root_ / "scratch", root_ / "scratch");
    ASSERT_EQ(chapters.status, 0) << chapters.err;
    EXPECT_EQ(chapters.out, "0.000000,plasma\n");
  }
}

}  // namespace
}  // namespace kalvero::host
