#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "host/frame_pixels.h"
#include "platform/vga.h"
#include "tests/host/run_kalvero.h"
#include "tests/support/png_reader.h"
#include "tests/support/temp_dir.h"

namespace kalvero::host {
namespace {

namespace fs = std::filesystem;
using namespace testing_support;

bool DirectoryIsEmpty(const fs::path& dir) {
  return fs::is_empty(dir);
}

// The command line of build/kalvero, run as a user runs it.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(work_ = root_ / "work");
    fs::create_directories(show_ = root_ / "show");
    fs::create_directories(scratch_ = root_ / "scratch");
  }
  RunResult Kalvero(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
    args.insert(args.begin(), KalveroBinary().string());
    return RunCommand(args, work_, scratch_, env);
  }

  kalvero::testing::TempDir root_{"kalvero-cli"};
  fs::path work_, show_, scratch_;
};

TEST_F(CliTest, OptionErrorsGiveUsageAndStatusTwoAndWriteNothing) {
  const std::vector<std::vector<std::string>> bad = {
      {"--frobnicate"},      {"--until", "later"},
      {"--keys", "Enter@x"}, {"--screenshot", "nonsense"},
      {"--sync", "3=1@2"},   {"--aspect", "wide"},
  };
  for (auto args : bad) {
    SCOPED_TRACE(args[0]);
    for (const char* a : {"--headless", "--wav", "out.wav", "--drive-c", "drive-c", "--show-dir"}) {
      args.emplace_back(a);
    }
    args.push_back(show_.string());
    RunResult r = Kalvero(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Usage: kalvero"), std::string::npos) << r.err;
    EXPECT_TRUE(DirectoryIsEmpty(work_));
  }
}

TEST_F(CliTest, SyncScriptsGoToEffectPartsNamedByFileOrId) {
  const std::vector<std::string> common = {
      "--headless", "--show-dir", show_.string(), "--drive-c", "drive-c", "--until", "2"};
  struct Case {
    std::string program;
    int status;
  };
  for (const Case& c :
       {Case{"plasma", 0}, Case{"kalvero.004", 0}, Case{"testcard", 2}, Case{"setup", 2}}) {
    SCOPED_TRACE(c.program);
    std::vector<std::string> args = {"--program", c.program, "--sync", "4=1@1"};
    args.insert(args.end(), common.begin(), common.end());
    RunResult r = Kalvero(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 2) {
      EXPECT_NE(r.err.find("not one"), std::string::npos) << r.err;
    }
  }
}

TEST_F(CliTest, HelpAndVersion) {
  RunResult help = Kalvero({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--record FILE"), std::string::npos);
  RunResult version = Kalvero({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("kalvero ", 0), 0u) << version.out;
}

TEST_F(CliTest, MissingShowDirectoryIsRefusedBeforeAnythingIsWritten) {
  RunResult r = Kalvero({"--headless", "--show-dir", (root_ / "nowhere").string(), "--drive-c",
                         "drive-c", "--wav", "out.wav", "--screenshot", "1:a.png", "--until", "2"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("show directory"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("nowhere"), std::string::npos) << r.err;
  EXPECT_TRUE(DirectoryIsEmpty(work_));
}

TEST_F(CliTest, DriveCThatCannotBeCreatedIsRefused) {
  std::ofstream(work_ / "plain-file") << "x";
  RunResult r =
      Kalvero({"--headless", "--show-dir", show_.string(), "--drive-c",
               (work_ / "plain-file" / "c").string(), "--wav", "out.wav", "--until", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("drive C"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(work_ / "out.wav"));
}

TEST_F(CliTest, RecordingWithoutFfmpegIsAnErrorBeforeTheRun) {
  RunResult r = Kalvero({"--headless", "--show-dir", show_.string(), "--drive-c", "drive-c",
                         "--record", "show.mkv", "--until", "1"},
                        {"PATH=" + scratch_.string()});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("ffmpeg"), std::string::npos) << r.err;
  EXPECT_TRUE(DirectoryIsEmpty(work_));
}

TEST_F(CliTest, WithoutTheShowTheTestCardRunsWithANote) {
  RunResult r = Kalvero({"--headless", "--show-dir", show_.string(), "--drive-c", "drive-c",
                         "--until", "1", "--screenshot", "0.5:card.png"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("test card"), std::string::npos) << r.err;
  auto card = ReadPng(work_ / "card.png");
  ASSERT_TRUE(card);
  EXPECT_EQ(card->width, 320);
  EXPECT_EQ(card->height, 200);
}

TEST_F(CliTest, WindowWithoutSoundSaysSoOnce) {
  const std::vector<std::string> window = {"SDL_VIDEODRIVER=dummy", "SDL_RENDER_VSYNC=0"};
  struct Case {
    std::string audioDriver;
    std::vector<std::string> extra;
    std::string reason;
  };
  const Case cases[] = {
      {"dummy", {"--no-sound"}, "--no-sound"},
      {"no-such-driver", {}, "no audio device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    std::vector<std::string> env = window;
    env.push_back("SDL_AUDIODRIVER=" + c.audioDriver);
    std::vector<std::string> args = {"--program", "testcard", "--show-dir", show_.string(),
                                     "--drive-c", "drive-c",  "--until",    "0.3"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    RunResult r = Kalvero(args, env);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find("silent"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
  }
}

// --extract runs the container's tool from beside the binary.
TEST_F(CliTest, ExtractWritesTheShowsFilesAndNamesThem) {
  const fs::path builtShow = fs::path(KALVERO_BINARY_DIR) / "show";
  RunResult r = Kalvero({"--extract", "out", "--show-dir", builtShow.string()});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("out/module1.mod\n"), std::string::npos) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'),
            std::distance(fs::directory_iterator(work_ / "out"), fs::directory_iterator()));
  RunResult missing = Kalvero({"--extract", "none", "--show-dir", show_.string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("KALVERO.EXE"), std::string::npos) << missing.err;
}

// SDL would fall back to a driver that shows nothing; a window run refuses.
TEST_F(CliTest, WindowWithoutADisplayIsRefused) {
  RunResult r = Kalvero({"--program", "testcard", "--show-dir", show_.string(), "--drive-c",
                         "drive-c", "--until", "0.3", "--screenshot", "0.1:shot.png"},
                        {"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "SDL_VIDEODRIVER"});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("(use --headless)"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(work_ / "shot.png"));
}

TEST_F(CliTest, RecordHoldsEveryFrameAndTheSoundOfTheRun) {
  if (FindInPath("ffprobe").empty()) GTEST_SKIP() << "no ffprobe";
  const VirtualTime until = 2 * kSecond;
  const VirtualTime shotAt = kSecond;
  RunResult r =
      Kalvero({"--headless", "--program", "testcard", "--show-dir", show_.string(), "--drive-c",
               "drive-c", "--until", "2", "--record", "run.mkv", "--screenshot", "1:shot.png"});
  ASSERT_EQ(r.status, 0) << r.err;
  // No parts left beside the recording.
  EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator()), 3);

  // Frame 0 at power-on, then one per frame start before --until.
  int64_t frames = 1;
  while (Vga::FrameStart(frames) < until) ++frames;
  RunResult probe = RunCommand(
      {"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
       "stream=codec_name,width,height,nb_read_frames", "-of", "csv=p=0", "run.mkv"},
      work_, scratch_);
  ASSERT_EQ(probe.status, 0) << probe.err;
  EXPECT_EQ(probe.out, "h264,640,400," + std::to_string(frames) + "\n");

  // The sound, decoded, is exactly as long as the frames.
  RunResult format =
      RunCommand({"ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries",
                  "stream=codec_name,sample_rate,channels", "-of", "csv=p=0", "run.mkv"},
                 work_, scratch_);
  ASSERT_EQ(format.status, 0) << format.err;
  EXPECT_EQ(format.out, "flac,44100,2\n");
  RunResult decode = RunCommand({"ffmpeg", "-v", "error", "-i", "run.mkv", "-map", "0:a", "-f",
                                 "s16le", (scratch_ / "sound.raw").string()},
                                work_, scratch_);
  ASSERT_EQ(decode.status, 0) << decode.err;
  int64_t expectedSamples = frames * 1796 * 44100 / 125875;
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(scratch_ / "sound.raw")) / 4, expectedSamples);

  // The frame shown at 1 s is in the video without loss, doubled.
  int64_t shown = 0;
  while (Vga::FrameStart(shown + 1) <= shotAt) ++shown;
  RunResult extract = RunCommand({"ffmpeg", "-v", "error", "-i", "run.mkv", "-vf",
                                  "select=eq(n\\," + std::to_string(shown) + ")", "-frames:v", "1",
                                  (scratch_ / "frame.png").string()},
                                 work_, scratch_);
  ASSERT_EQ(extract.status, 0) << extract.err;
  auto frame = ReadPng(scratch_ / "frame.png");
  auto shot = ReadPng(work_ / "shot.png");
  ASSERT_TRUE(frame && shot);
  ASSERT_EQ(frame->width, kCaptureWidth);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(frame->At(2 * x + 1, 2 * y + 1), shot->At(x, y)) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace kalvero::host
