#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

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

// Two runs on one show directory would both complete its option file.
TEST_F(CliTest, ASecondRunOnTheSameShowDirectoryIsRefused) {
  const int held = open(show_.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  RunResult r = Kalvero({"--headless", "--show-dir", show_.string(), "--drive-c", "drive-c",
                         "--wav", "out.wav", "--until", "1"});
  close(held);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(show_.string()), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(work_ / "out.wav"));
  // Once the other run has ended, the directory is free again.
  RunResult after = Kalvero(
      {"--headless", "--show-dir", show_.string(), "--drive-c", "drive-c", "--until", "0.1"});
  EXPECT_EQ(after.status, 0) << after.err;
}

// KALVERO.EXE that is not the show's container: named, with what was expected.
TEST_F(CliTest, AContainerThatIsNotTheShowsIsNamedWithWhatWasExpected) {
  const fs::path built = fs::path(KALVERO_BINARY_DIR) / "show" / "KALVERO.EXE";
  const std::string size = std::to_string(fs::file_size(built));
  const fs::path file = show_ / "KALVERO.EXE";
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"100 bytes", [&] { std::ofstream(file) << std::string(100, 'x'); },
       file.string() + " is 100 bytes; the show's container is " + size},
      {"empty", [&] { std::ofstream{file}; },
       file.string() + " is 0 bytes; the show's container is " + size},
      {"a directory", [&] { fs::create_directory(file); },
       file.string() + " is a directory; the show's container is a plain file of " + size},
      {"the right size, not the show's",
       [&] { std::ofstream(file) << std::string(fs::file_size(built), '\0'); },
       file.string() + " is not the show's container"},
      {"a link", [&] { fs::create_symlink(built, file); }, file.string() + " is a link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(file);
    c.make();
    RunResult r = Kalvero(
        {"--headless", "--show-dir", show_.string(), "--drive-c", "drive-c", "--until", "1"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("invalid format"), std::string::npos) << r.err;
  }
}

TEST_F(CliTest, AnEnvironmentLargerThanDosHoldsIsRefused) {
  RunResult r =
      Kalvero({"--headless", "--program", "testcard", "--show-dir", show_.string(), "--drive-c",
               "drive-c", "--until", "0.1", "--env", "BIG=" + std::string(20000, 'x'), "--env",
               "MORE=" + std::string(20000, 'y')});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("out of environment space"), std::string::npos) << r.err;
}

// Without HOME and XDG_STATE_HOME, drive C is a private directory under the
// temporary folder, and one that is not private is refused.
TEST_F(CliTest, DriveCUnderTheTemporaryFolderMustBePrivate) {
  const fs::path temp = root_ / "tmp";
  fs::create_directories(temp);
  const std::vector<std::string> env = {"-u", "HOME", "-u", "XDG_STATE_HOME",
                                        "TMPDIR=" + temp.string()};
  const std::vector<std::string> args = {"--headless",   "--program", "testcard", "--show-dir",
                                         show_.string(), "--until",   "0.1"};
  const fs::path mine = temp / ("kalvero-" + std::to_string(geteuid()));

  RunResult made = Kalvero(args, env);
  ASSERT_EQ(made.status, 0) << made.err;
  for (const fs::path& dir : {mine, mine / "drive-c"}) {
    struct stat info {};
    ASSERT_EQ(lstat(dir.c_str(), &info), 0) << dir;
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << dir;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << dir;
  }

  fs::permissions(mine, fs::perms::all);
  RunResult open = Kalvero(args, env);
  EXPECT_EQ(open.status, 1);
  EXPECT_NE(open.err.find(mine.string()), std::string::npos) << open.err;
  EXPECT_NE(open.err.find("others may use it"), std::string::npos) << open.err;

  fs::remove_all(mine);
  fs::create_directories(root_ / "elsewhere");
  fs::create_directory_symlink(root_ / "elsewhere", mine);
  RunResult link = Kalvero(args, env);
  EXPECT_EQ(link.status, 1);
  EXPECT_NE(link.err.find("it is a link"), std::string::npos) << link.err;
  EXPECT_TRUE(fs::is_empty(root_ / "elsewhere"));
}

TEST_F(CliTest, ARelativeXdgStateHomeIsIgnored) {
  const fs::path home = root_ / "home";
  RunResult r = Kalvero(
      {"--headless", "--program", "testcard", "--show-dir", show_.string(), "--until", "0.1"},
      {"XDG_STATE_HOME=relative/state", "HOME=" + home.string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(fs::is_directory(home / ".local" / "state" / "kalvero" / "drive-c"));
  EXPECT_FALSE(fs::exists(work_ / "relative"));
}

// A program with no show beside it, in a working directory that was deleted.
TEST_F(CliTest, ADeletedWorkingDirectoryIsAMessage) {
  fs::create_directories(root_ / "installed" / "bin");
  fs::copy_file(KalveroBinary(), root_ / "installed" / "bin" / "kalvero");
  fs::create_directories(root_ / "gone");
  RunResult r = RunCommand(
      {"sh", "-c", "rmdir \"$PWD\" && exec \"$0\" --headless --until 0.1 --drive-c \"$1\"",
       (root_ / "installed" / "bin" / "kalvero").string(), (root_ / "c").string()},
      root_ / "gone", scratch_);
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("working directory"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("terminate"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace kalvero::host
