#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "host/window/frame_pixels.h"
#include "platform/vga.h"
#include "tests/host/run_kalvero.h"
#include "tests/host/wav_reader.h"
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

// The built show, copied: a run of the show writes its option file there.
class ShowCliTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    fs::remove_all(show_);
    fs::copy(fs::path(KALVERO_BINARY_DIR) / "show", show_, fs::copy_options::recursive);
    fs::remove(show_ / "KALVERO.CFG");
  }
  RunResult Show(std::vector<std::string> args) {
    for (const char* a : {"--headless", "--drive-c", "drive-c", "--show-dir"}) args.emplace_back(a);
    args.push_back(show_.string());
    return Kalvero(args, {"ULTRASND=", "BLASTER="});
  }
};

// Each part's run in the committed show timeline: from its start to its end.
std::map<std::string, double> PartLengthsInTheShow() {
  std::ifstream in(fs::path(KALVERO_SOURCE_DIR) / "artwork" / "music" / "SHOW-TIMELINE.txt");
  std::map<std::string, double> starts, lengths;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    double seconds = 0;
    std::string kind, file;
    fields >> seconds >> kind >> file;
    if (file.rfind("KALVERO.00", 0) != 0 || file == "KALVERO.000") continue;
    if (kind == "start") starts[file] = seconds;
    if (kind == "end" && starts.count(file)) lengths[file] = seconds - starts[file];
  }
  return lengths;
}

TEST_F(ShowCliTest, EffectPartAloneEndsWhenTheShowWouldEndIt) {
  const auto lengths = PartLengthsInTheShow();
  ASSERT_FALSE(lengths.empty());
  for (const auto& [file, length] : lengths) {
    SCOPED_TRACE(file);
    // A picture asked for long after the end says when the run ended.
    RunResult r = Show({"--program", file, "--screenshot", "100000:late.png"});
    const std::string said = "the run ended at ";
    const size_t at = r.err.find(said);
    ASSERT_NE(at, std::string::npos) << r.err;
    const double ran = std::strtod(r.err.c_str() + at + said.size(), nullptr);
    // The part's time in the show, to a few frames, or to 1 % for a part
    // that counts the player's ticks (the scripted player ticks at 50 Hz,
    // not at its module's tempo).
    EXPECT_NEAR(ran, length, std::max(0.1, length / 100)) << r.err;
    EXPECT_EQ(r.err.find("rror"), std::string::npos) << r.err;
  }
}

TEST_F(ShowCliTest, HeadlessShowWithoutKeysSaysTheSetupWaitsForOne) {
  struct Case {
    std::vector<std::string> args;
    bool warned;
  };
  const Case cases[] = {
      {{"--until", "5"}, true},
      {{"--program", "setup", "--until", "5"}, true},
      {{"--until", "5", "--keys", "Enter@3"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args[1]);
    RunResult r = Show(c.args);
    EXPECT_EQ(r.status, 0) << r.err;
    const bool warned = r.err.find("waits for a key") != std::string::npos;
    EXPECT_EQ(warned, c.warned) << r.err;
    if (warned) {
      EXPECT_NE(r.err.find("--keys Enter@3"), std::string::npos) << r.err;
    }
  }
}

// A terminal sees a progress line that goes when the run ends; a pipe does
// not, and the programs' own messages come as plain lines.
TEST_F(ShowCliTest, ProgressLineOnATerminalOnly) {
  const std::vector<std::string> args = {"--keys", "Enter@3", "--until", "900"};
  RunResult piped = Show(args);
  ASSERT_EQ(piped.status, 0) << piped.err;
  EXPECT_EQ(piped.err.find("real time"), std::string::npos) << piped.err;
  EXPECT_EQ(piped.err.find('\r'), std::string::npos) << piped.err;
  EXPECT_EQ(piped.out.find('\r'), std::string::npos) << piped.out;

  if (FindInPath("script").empty()) GTEST_SKIP() << "no script(1) to make a terminal";
  std::string command = Quoted(KalveroBinary().string());
  for (const auto& a : args) command += " " + Quoted(a);
  const std::vector<std::string> where = {"--headless", "--drive-c", "drive-c", "--show-dir",
                                          show_.string()};
  for (const std::string& a : where) {
    command += " " + Quoted(a);
  }
  RunResult tty = RunCommand({"script", "-qec", command + " >/dev/null", "/dev/null"}, work_,
                             scratch_, {"ULTRASND=", "BLASTER=", "TERM=dumb"});
  ASSERT_EQ(tty.status, 0) << tty.out;
  EXPECT_NE(tty.out.find("\r\033[Kkalvero: "), std::string::npos) << tty.out;
  EXPECT_NE(tty.out.find(" of 900.0 s, "), std::string::npos) << tty.out;
  // The last thing on the terminal takes the line away.
  const std::string erase = "\r\033[K";
  ASSERT_GE(tty.out.size(), erase.size());
  EXPECT_EQ(tty.out.substr(tty.out.size() - erase.size()), erase) << tty.out;
}

TEST_F(CliTest, HelpAndVersion) {
  RunResult help = Kalvero({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--record FILE"), std::string::npos);
  // 80 columns, and what a user asks besides the options.
  std::istringstream lines(help.out);
  std::string line;
  while (std::getline(lines, line)) EXPECT_LE(line.size(), 80u) << line;
  for (const char* says : {"Window keys:", "Alt+Pause", "Ctrl+F5", "Files:", "KALVERO.CFG",
                           "Environment:", "ULTRASND", "Exit status:", "130"}) {
    EXPECT_NE(help.out.find(says), std::string::npos) << says;
  }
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

RunResult Probe(const std::vector<std::string>& what, const fs::path& file, const fs::path& dir) {
  std::vector<std::string> argv = {"ffprobe", "-v", "error"};
  argv.insert(argv.end(), what.begin(), what.end());
  argv.insert(argv.end(), {"-of", "csv=p=0", file.string()});
  return RunCommand(argv, dir, dir);
}

// The frame the video holds at index `n`, as ffmpeg decodes it to RGB (raw:
// a PNG of it would carry a gamma that readers apply).
std::optional<Picture> VideoFrame(const fs::path& video, int64_t n, const fs::path& dir) {
  RunResult size = RunCommand({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                               "stream=width,height", "-of", "csv=p=0:s=x", video.string()},
                              dir, dir);
  Picture picture;
  if (size.status != 0 ||
      std::sscanf(size.out.c_str(), "%dx%d", &picture.width, &picture.height) != 2) {
    return std::nullopt;
  }
  RunResult extract =
      RunCommand({"ffmpeg", "-v", "error", "-y", "-i", video.string(), "-vf",
                  "select=eq(n\\," + std::to_string(n) + ")", "-frames:v", "1", "-f", "rawvideo",
                  "-pix_fmt", "rgb24", (dir / "frame.rgb").string()},
                 dir, dir);
  if (extract.status != 0) return std::nullopt;
  const std::string bytes = ReadText(dir / "frame.rgb");
  if (bytes.size() != static_cast<size_t>(picture.width) * picture.height * 3) return std::nullopt;
  picture.rgb.assign(bytes.begin(), bytes.end());
  return picture;
}

class RecordTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    if (FindInPath("ffprobe").empty()) GTEST_SKIP() << "no ffprobe";
  }
  // The test card for 2 s, its picture at 1 s taken too.
  RunResult Record(std::vector<std::string> args) {
    for (const char* a : {"--headless", "--program", "testcard", "--drive-c", "drive-c", "--until",
                          "2", "--screenshot", "1:shot.png", "--show-dir"}) {
      args.emplace_back(a);
    }
    args.push_back(show_.string());
    return Kalvero(args);
  }
  static int64_t FramesUntil(VirtualTime until) {
    // Frame 0 at power-on, then one per frame start before --until.
    int64_t frames = 1;
    while (Vga::FrameStart(frames) < until) ++frames;
    return frames;
  }
  static int64_t FrameShownAt(VirtualTime t) {
    int64_t shown = 0;
    while (Vga::FrameStart(shown + 1) <= t) ++shown;
    return shown;
  }
};

TEST_F(RecordTest, LosslessHoldsEveryFrameExactlyAndTheSoundOfTheRun) {
  RunResult r = Record({"--record", "run.mkv", "--record-lossless"});
  ASSERT_EQ(r.status, 0) << r.err;
  // No parts left beside the recording.
  EXPECT_EQ(std::distance(fs::directory_iterator(work_), fs::directory_iterator()), 3);
  EXPECT_NE(r.err.find("recorded run.mkv: "), std::string::npos) << r.err;

  const int64_t frames = FramesUntil(2 * kSecond);
  RunResult video = Probe({"-count_frames", "-select_streams", "v:0", "-show_entries",
                           "stream=codec_name,width,height,sample_aspect_ratio,nb_read_frames"},
                          work_ / "run.mkv", scratch_);
  ASSERT_EQ(video.status, 0) << video.err;
  EXPECT_EQ(video.out, "h264,640,400,5:6," + std::to_string(frames) + "\n");

  // The sound, decoded, is exactly as long as the frames.
  RunResult format =
      Probe({"-select_streams", "a:0", "-show_entries", "stream=codec_name,sample_rate,channels"},
            work_ / "run.mkv", scratch_);
  ASSERT_EQ(format.status, 0) << format.err;
  EXPECT_EQ(format.out, "flac,44100,2\n");
  RunResult decode = RunCommand({"ffmpeg", "-v", "error", "-i", "run.mkv", "-map", "0:a", "-f",
                                 "s16le", (scratch_ / "sound.raw").string()},
                                work_, scratch_);
  ASSERT_EQ(decode.status, 0) << decode.err;
  int64_t expectedSamples = frames * 1796 * 44100 / 125875;
  EXPECT_EQ(static_cast<int64_t>(fs::file_size(scratch_ / "sound.raw")) / 4, expectedSamples);

  // The frame shown at 1 s is in the video without loss, doubled.
  auto frame = VideoFrame(work_ / "run.mkv", FrameShownAt(kSecond), scratch_);
  auto shot = ReadPng(work_ / "shot.png");
  ASSERT_TRUE(frame && shot);
  ASSERT_EQ(frame->width, kCaptureWidth);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      ASSERT_EQ(frame->At(2 * x + 1, 2 * y + 1), shot->At(x, y)) << x << "," << y;
    }
  }
}

// The file to share: 4:2:0 High profile H.264 shown at 4:3, its sound AAC
// in MP4, its picture within a few levels of the screen's.
TEST_F(RecordTest, DefaultIsAFileToShare) {
  RunResult r = Record({"--record", "run.mp4"});
  ASSERT_EQ(r.status, 0) << r.err;
  RunResult video = Probe({"-select_streams", "v:0", "-show_entries",
                           "stream=codec_name,profile,pix_fmt,width,height,display_aspect_ratio"},
                          work_ / "run.mp4", scratch_);
  ASSERT_EQ(video.status, 0) << video.err;
  EXPECT_EQ(video.out, "h264,High,640,400,4:3,yuv420p\n");
  RunResult sound = Probe({"-select_streams", "a:0", "-show_entries", "stream=codec_name"},
                          work_ / "run.mp4", scratch_);
  EXPECT_EQ(sound.out, "aac\n");

  auto frame = VideoFrame(work_ / "run.mp4", FrameShownAt(kSecond), scratch_);
  auto shot = ReadPng(work_ / "shot.png");
  ASSERT_TRUE(frame && shot);
  // Inside each of the test card's 16 x 16 bars of colour, away from the
  // edges where players smooth the colour as they like: within four levels
  // (8-bit video range costs up to three on its own).
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      const int x = column * 20 + 10, y = row * 11 + 5;
      const uint32_t a = frame->At(2 * x + 1, 2 * y + 1), b = shot->At(x, y);
      for (int shift : {0, 8, 16}) {
        EXPECT_LE(
            std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)),
            4)
            << "bar " << row * 16 + column << std::hex << ": " << a << " for " << b;
      }
    }
  }
}

TEST_F(RecordTest, SizeForSharingGivesEachPixelAnExactBlock) {
  RunResult r = Record({"--record", "run.mkv", "--record-lossless", "--record-size", "1600x1200"});
  ASSERT_EQ(r.status, 0) << r.err;
  RunResult video = Probe({"-select_streams", "v:0", "-show_entries",
                           "stream=width,height,sample_aspect_ratio,display_aspect_ratio"},
                          work_ / "run.mkv", scratch_);
  EXPECT_EQ(video.out, "1600,1200,1:1,4:3\n");
  auto frame = VideoFrame(work_ / "run.mkv", FrameShownAt(kSecond), scratch_);
  auto shot = ReadPng(work_ / "shot.png");
  ASSERT_TRUE(frame && shot);
  ASSERT_EQ(frame->width, 1600);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      for (int by = 0; by < 6; ++by) {
        for (int bx = 0; bx < 5; ++bx) {
          ASSERT_EQ(frame->At(5 * x + bx, 6 * y + by), shot->At(x, y)) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(CliTest, RecordSizesAndLosslessNeedARecording) {
  const std::vector<std::vector<std::string>> bad = {
      {"--record-lossless"},
      {"--record-size", "1600x1200"},
      {"--record", "a.mkv", "--record-size", "1280x960"},
      {"--record", "a.mkv", "--record-size", "1600x1201"},
      {"--record", "a.mkv", "--record-size", "big"},
  };
  for (auto args : bad) {
    SCOPED_TRACE(args.back());
    for (const char* a : {"--headless", "--drive-c", "drive-c", "--show-dir"}) args.emplace_back(a);
    args.push_back(show_.string());
    RunResult r = Kalvero(args);
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("--record"), std::string::npos) << r.err;
    EXPECT_TRUE(DirectoryIsEmpty(work_));
  }
}

// With --part, video and sound both start at the part: the sound of the
// recording is the part's, not the silence before it.
TEST_F(ShowCliTest, PartRecordingStartsItsSoundWithThePart) {
  if (FindInPath("ffprobe").empty()) GTEST_SKIP() << "no ffprobe";
  RunResult r = Show({"--part", "plasma", "--until", "3", "--record", "part.mkv",
                      "--record-lossless", "--wav", "part.wav"});
  ASSERT_EQ(r.status, 0) << r.err;
  auto wav = ReadWav(work_ / "part.wav");
  ASSERT_TRUE(wav);
  EXPECT_NEAR(static_cast<double>(wav->samples.size() / 2) / wav->rate, 3.0, 0.02);
  RunResult decode = RunCommand({"ffmpeg", "-v", "error", "-i", "part.mkv", "-map", "0:a", "-f",
                                 "s16le", (scratch_ / "sound.raw").string()},
                                work_, scratch_);
  ASSERT_EQ(decode.status, 0) << decode.err;
  const std::string raw = ReadText(scratch_ / "sound.raw");
  std::vector<int16_t> recorded(raw.size() / 2);
  std::memcpy(recorded.data(), raw.data(), recorded.size() * 2);
  // The WAV and the recording hold the same sound from the same moment.
  ASSERT_GE(recorded.size(), wav->samples.size() * 9 / 10);
  const size_t n = std::min(recorded.size(), wav->samples.size());
  size_t sounding = 0;
  for (size_t i = 0; i < n; ++i) {
    ASSERT_EQ(recorded[i], wav->samples[i]) << "sample " << i;
    if (wav->samples[i] != 0) ++sounding;
  }
  EXPECT_GT(sounding, n / 2) << "the part's music plays from the start";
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
