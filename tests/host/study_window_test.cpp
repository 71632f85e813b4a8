#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/study/study_view.h"
#include "host/window/viewport.h"
#include "platform/vga.h"
#include "tests/host/run_kalvero.h"
#include "tests/support/png_reader.h"
#include "tests/support/temp_dir.h"

namespace kalvero::host {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

constexpr int kWindowWidth = 800;  // the window a run opens with
constexpr int kWindowHeight = 600;

// The headless picture of frame n of the same run.
std::optional<Picture> HeadlessFrame(const fs::path& root, uint64_t n) {
  const VirtualTime at = Vga::FrameStart(static_cast<int64_t>(n)) + kMillisecond;
  auto seconds = [](VirtualTime t) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(t / kSecond),
                  static_cast<long long>(t % kSecond / kMillisecond));
    return std::string(text);
  };
  const std::string time = seconds(at);
  const std::string file = "frame" + std::to_string(n) + ".png";
  RunResult run = RunCommand(
      {KalveroBinary().string(), "--headless", "--program", "KALVERO.003", "--sync", "3=1@600",
       "--until", seconds(at + 10 * kMillisecond), "--screenshot", time + ":" + file, "--show-dir",
       (root / "show").string(), "--drive-c", (root / "c").string()},
      root / "scratch", root / "scratch");
  if (run.status != 0) return std::nullopt;
  return ReadPng(root / "scratch" / file);
}

// Whether the window's picture area shows `frame` (at the centre of every
// fourth source pixel both ways).
::testing::AssertionResult ShowsFrame(const Picture& window, const Picture& frame) {
  Rect place = PlacePicture(320, 200, kWindowWidth, kWindowHeight, Aspect::kFourThree);
  for (int y = 1; y < 200; y += 4) {
    for (int x = 1; x < 320; x += 4) {
      int wx = place.x + (2 * x + 1) * place.w / 640;
      int wy = place.y + (2 * y + 1) * place.h / 400;
      if (window.At(wx, wy) != frame.At(x, y)) {
        return ::testing::AssertionFailure() << "differs at " << x << ", " << y;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

class StudyWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string tool = MissingWindowTool(); !tool.empty()) GTEST_SKIP() << "no " << tool;
    fs::create_directories(root_ / "out");
    fs::create_directories(root_ / "scratch");
    // A copy of its own: a run holds its show directory for itself.
    fs::copy(fs::path(KALVERO_BINARY_DIR) / "show", root_ / "show", fs::copy_options::recursive);
    fs::remove(root_ / "show" / "KALVERO.CFG");
  }
  kalvero::testing::TempDir root_{"kalvero-study-window"};
};

TEST_F(StudyWindowTest, OpensPausesStepsSeeksAndCloses) {
  RunResult session = RunCommand(
      OnPrivateDisplay(
          120, {fs::path(KALVERO_SOURCE_DIR) / "tests/host/study_session.sh",
                KalveroBinary().string(), (root_ / "show").string(), (root_ / "out").string()}),
      root_ / "out", root_ / "scratch");
  ASSERT_EQ(session.status, 0) << session.err << session.out;
  const fs::path out = root_ / "out";
  const std::string err = ReadText(out / "study.err");
  auto shot = [&](const char* name) {
    auto picture = ReadPng(out / (std::string(name) + ".png"));
    EXPECT_TRUE(picture) << name << ": " << err;
    return picture.value_or(Picture{});
  };
  const Picture closed = shot("closed"), paused = shot("paused"), later = shot("paused-later"),
                stepped = shot("stepped"), sought = shot("sought"), frame = shot("step-frame"),
                closedAgain = shot("closed-again");
  ASSERT_FALSE(HasFailure());

  // Open, the window is wider by the view; closed, as it was.
  EXPECT_EQ(closed.width, kWindowWidth);
  EXPECT_EQ(paused.width, kWindowWidth + StudyView::kSideWidth);
  EXPECT_EQ(paused.height, kWindowHeight);
  EXPECT_EQ(closedAgain.width, kWindowWidth);

  // Paused: half a second later the window is the same, panel and all.
  EXPECT_EQ(paused.rgb, later.rgb);
  // A second on, the tunnel has moved.
  EXPECT_FALSE(ShowsFrame(stepped, *ReadPng(out / "paused.png")));

  // The seek comes back on a frame, and that frame and the one after it are
  // the straight run's.
  const std::string said = "seek to frame ";
  const size_t at = err.find(said);
  ASSERT_NE(at, std::string::npos) << err;
  ASSERT_NE(err.find(" took", at), std::string::npos) << err;
  const uint64_t n = std::stoull(err.substr(at + said.size()));
  auto straight = HeadlessFrame(root_, n);
  auto next = HeadlessFrame(root_, n + 1);
  ASSERT_TRUE(straight && next);
  EXPECT_TRUE(ShowsFrame(sought, *straight));
  EXPECT_TRUE(ShowsFrame(frame, *next));

  EXPECT_EQ(ReadText(out / "study.status"), "130\n") << err;
}

}  // namespace
}  // namespace kalvero::host
