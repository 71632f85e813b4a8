#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "host/viewport.h"
#include "tests/host/run_kalvero.h"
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
    for (const char* tool : {"xvfb-run", "xdotool", "import"}) {
      if (FindInPath(tool).empty()) GTEST_SKIP() << "no " << tool;
    }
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

  RunResult session =
      RunCommand({"timeout", "90", "xvfb-run", "-a", "-s", "-screen 0 1280x1024x24",
                  fs::path(KALVERO_SOURCE_DIR) / "tests/host/window_session.sh",
                  KalveroBinary().string(), (root_ / "show").string(), (root_ / "out").string()},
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

  // Escape ended the test card: a clean exit.
  EXPECT_EQ(ReadText(out / "first.status"), "0\n") << firstErr;
  // Ctrl+C: off at once, quietly, with the shell's status for SIGINT.
  std::string secondErr = ReadText(out / "second.err");
  EXPECT_EQ(ReadText(out / "second.status"), "130\n") << secondErr;
  EXPECT_EQ(secondErr.find("rror"), std::string::npos) << secondErr;
}

}  // namespace
}  // namespace kalvero::host
