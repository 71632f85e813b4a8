#include "host/session/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "host/recording/sound_timeline.h"
#include "host/text/time_text.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/player/shared_block.h"
#include "tests/host/wav_reader.h"
#include "tests/support/png_reader.h"
#include "tests/support/temp_dir.h"

namespace kalvero::host {
namespace {

using testing_support::ReadPng;
using testing_support::ReadWav;

constexpr int kToneRate = 8000;
constexpr VirtualTime kPauseFrom = 600 * kMillisecond;
constexpr VirtualTime kPauseTo = 900 * kMillisecond;
constexpr VirtualTime kToneEnd = 1300 * kMillisecond;
constexpr uint8_t kToneExitCode = 7;

int64_t FramesAt(VirtualTime t) {
  return t * kToneRate / kSecond;
}

// The sample the tone program plays at stream position i with its seed.
int16_t ToneSample(int64_t i, int seed) {
  return static_cast<int16_t>((i * (seed + 3) * 37) & 0x3FFF);
}

void WaitRetrace(Machine& pc) {
  while (pc.In(0x3DA) & 0x08) {
  }
  while (!(pc.In(0x3DA) & 0x08)) {
  }
}

// Plays a tone seeded by the DOS clock, a tick ahead as the player does, with
// a pause; paints a band that moves and changes colour with keys; ends with
// exit code 7 at 1.3 s.
class ToneProgram : public Program {
 public:
  void Main(Machine& pc, std::string_view) override {
    Registers r;
    r.ax = 0x0013;
    pc.Int(0x10, r);
    int seed = pc.dos().GetTime().second;
    pc.sound().Open(kToneRate, 1);
    int64_t produced = -1;
    uint8_t colour = static_cast<uint8_t>(32 + seed);
    constexpr VirtualTime kPeriod = 14'268'000;
    for (int frame = 0; pc.Now() < kToneEnd; ++frame) {
      WaitRetrace(pc);
      VirtualTime now = pc.Now();
      bool paused = now >= kPauseFrom && now < kPauseTo;
      if (produced < 0) produced = FramesAt(now);
      int64_t upTo = FramesAt(now + kPeriod);
      if (paused) {
        produced = upTo;
      } else {
        std::vector<int16_t> samples;
        for (; produced < upTo; ++produced) samples.push_back(ToneSample(produced, seed));
        pc.sound().Play(samples);
      }
      r.ax = 0x0100;
      pc.Int(0x16, r);
      if (!r.zero()) {
        r.ax = 0x0000;
        pc.Int(0x16, r);
        colour = static_cast<uint8_t>(colour + r.al());
      }
      pc.memory().Fill({0xA000, static_cast<uint16_t>((frame % 200) * 320)}, colour, 320);
    }
    pc.sound().Close();
    pc.dos().Halt(kToneExitCode);
  }
};

// Stands in for an effect part: finds the player, waits for sync byte 3 or
// 2 s of ticks, ends with the sync byte's value (1 when there is no player).
class PlayerProbe : public Program {
 public:
  void Main(Machine& pc, std::string_view) override {
    Registers r;
    r.ax = player::handshake::kRequestAx;
    r.bx = player::handshake::kRequestBx;
    r.cx = player::handshake::kRequestCx;
    pc.Int(0x2F, r);
    if (r.bx != player::handshake::kAnswerBx || r.cx != player::handshake::kAnswerCx)
      pc.dos().Halt(1);
    FarPtr block = pc.memory().ReadFarPtr({r.es, static_cast<uint16_t>(r.di - 4)});
    auto sync = [&] { return pc.memory().Read8(block + player::block::kSyncBytes + 3); };
    while (sync() == 0 && pc.Now() < 2 * kSecond) pc.Spin();
    pc.dos().Halt(sync());
  }
};

// Leaves an end screen as the loader does: mode 3, cells in rows 0 to 3,
// the cursor at row 6.
class EndScreenProgram : public Program {
 public:
  void Main(Machine& pc, std::string_view) override {
    Registers r;
    r.ax = 0x0003;
    pc.Int(0x10, r);
    const uint8_t cells[] = {220, 0x09, 219, 0x09, 223, 0x01};
    pc.memory().WriteBlock({0xB800, 0}, cells, sizeof cells);
    pc.memory().WriteBlock({0xB800, 3 * 160}, "b\x0Fy\x0F", 4);
    r.ax = 0x0200;
    r.bx = 0;
    r.dx = 0x0600;
    pc.Int(0x10, r);
  }
};

// Ends with the video mode in the BIOS data area when the VGA agrees with it,
// else with 255.
class ModeProbe : public Program {
 public:
  void Main(Machine& pc, std::string_view) override {
    const uint8_t mode = pc.memory().Read8(Bios::kVideoMode);
    pc.dos().Halt(mode == pc.vga().mode() ? mode : 255);
  }
};

// Ends with exit code 3 before any time has passed.
class QuitAtOnceProgram : public Program {
 public:
  void Main(Machine& pc, std::string_view) override { pc.dos().Halt(3); }
};

std::unique_ptr<Program> MakeTone() {
  return std::make_unique<ToneProgram>();
}
std::unique_ptr<Program> MakeProbe() {
  return std::make_unique<PlayerProbe>();
}
std::unique_ptr<Program> MakeEndScreen() {
  return std::make_unique<EndScreenProgram>();
}
std::unique_ptr<Program> MakeModeProbe() {
  return std::make_unique<ModeProbe>();
}
std::unique_ptr<Program> MakeQuitAtOnce() {
  return std::make_unique<QuitAtOnceProgram>();
}

const ProgramInfo kExtras[] = {
    {"tone", "TONE.EXE", &MakeTone},
    {"probe", "KALVERO.003", &MakeProbe, ProgramKind::kEffectPart, {3}},
    {"probe-elsewhere", "PROBE.EXE", &MakeProbe},
    {"endscreen", "END.EXE", &MakeEndScreen},
    {"quit", "QUIT.EXE", &MakeQuitAtOnce},
    {"mode-cube", "KALVERO.002", &MakeModeProbe, ProgramKind::kEffectPart, {2}, "", true},
    {"mode-plain", "MODE.EXE", &MakeModeProbe, ProgramKind::kProgram, {}, "", true},
    {"mode-plasma", "KALVERO.004", &MakeModeProbe, ProgramKind::kEffectPart, {4}},
    {"mode-elsewhere", "OTHER.EXE", &MakeModeProbe},
};

std::vector<uint8_t> Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool HaveFfprobe() {
  return std::system("command -v ffprobe >/dev/null 2>&1") == 0;
}

class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir_ / "show"); }

  Options Headless(const std::string& program) const {
    Options o;
    o.headless = true;
    o.program = program;
    o.showDir = dir_ / "show";
    o.driveC = dir_ / "c";
    return o;
  }

  int Run(const Options& o) {
    ::testing::internal::CaptureStderr();
    int status = RunSession(o, kExtras);
    stderr_ = ::testing::internal::GetCapturedStderr();
    return status;
  }

  // The video frames ffprobe counts in a recording (-1 when it cannot read it).
  int FramesIn(const std::filesystem::path& recording) const {
    std::string command =
        "ffprobe -v error -count_frames -select_streams v:0 -show_entries "
        "stream=nb_read_frames -of csv=p=0 '" +
        recording.string() + "' >'" + (dir_ / "frames").string() + "'";
    if (std::system(command.c_str()) != 0) return -1;
    std::ifstream frames(dir_ / "frames");
    int count = -1;
    frames >> count;
    return count;
  }

  kalvero::testing::TempDir dir_{"kalvero-session"};
  std::string stderr_;
};

TEST_F(SessionTest, SameOptionsGiveTheSamePicturesAndSound) {
  auto options = [&](const std::string& tag, const char* clock) {
    Options o = Headless("TONE.EXE");
    o.until = 1500 * kMillisecond;
    o.clock = ParseTimeOfDay(clock);
    o.keys = {{{0x1E, false}, 400 * kMillisecond}, {{0x30, false}, 1000 * kMillisecond}};
    o.screenshots = {{700 * kMillisecond, dir_ / (tag + "-a.png")},
                     {1200 * kMillisecond, dir_ / (tag + "-b.png")}};
    o.wav = dir_ / (tag + ".wav");
    return o;
  };
  ASSERT_EQ(Run(options("one", "12:00:07")), kToneExitCode) << stderr_;
  ASSERT_EQ(Run(options("two", "12:00:07")), kToneExitCode) << stderr_;
  ASSERT_EQ(Run(options("other", "12:00:09")), kToneExitCode) << stderr_;
  for (const char* shot : {"-a.png", "-b.png"}) {
    auto one = Bytes(dir_ / ("one" + std::string(shot)));
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(one, Bytes(dir_ / ("two" + std::string(shot)))) << shot;
    EXPECT_NE(one, Bytes(dir_ / ("other" + std::string(shot)))) << shot;
  }
  auto one = ReadWav(dir_ / "one.wav");
  ASSERT_TRUE(one);
  EXPECT_EQ(one->bytes, Bytes(dir_ / "two.wav"));
  EXPECT_NE(one->bytes, Bytes(dir_ / "other.wav"));
}

TEST_F(SessionTest, WavFollowsTheVirtualClockToTheEndOfTheSound) {
  Options o = Headless("TONE.EXE");
  o.until = 1500 * kMillisecond;
  o.clock = 0;
  o.wav = dir_ / "tone.wav";
  ASSERT_EQ(Run(o), kToneExitCode) << stderr_;
  auto wav = ReadWav(o.wav);
  ASSERT_TRUE(wav);
  EXPECT_EQ(wav->rate, kToneRate);
  EXPECT_EQ(wav->channels, 1);
  // To the end of the sound (its last frame starts before 1.3 s and plays a
  // tick ahead), not through --until: silence up to a power-off is no sound.
  ASSERT_GE(wav->samples.size(), static_cast<size_t>(FramesAt(kToneEnd)));
  ASSERT_LT(wav->samples.size(), static_cast<size_t>(FramesAt(kToneEnd + 30 * kMillisecond)));
  const VirtualTime kEdge = 50 * kMillisecond;
  auto expectRange = [&](VirtualTime from, VirtualTime to, bool sound) {
    for (int64_t i = FramesAt(from); i < FramesAt(to); ++i) {
      ASSERT_EQ(wav->samples[i], sound ? ToneSample(i, 0) : 0) << "sample " << i;
    }
  };
  expectRange(kEdge, kPauseFrom - kEdge, true);
  expectRange(kPauseFrom + kEdge, kPauseTo - kEdge, false);
  expectRange(kPauseTo + kEdge, kToneEnd - kEdge, true);
}

TEST_F(SessionTest, EffectPartsRunUnderTheScriptedPlayer) {
  Options o = Headless("KALVERO.003");
  o.sync = std::vector<player::ScriptEvent>{{player::ScriptEvent::Target::kSyncByte, 3, 42, 25}};
  EXPECT_EQ(Run(o), 42) << stderr_;
  // No script: the player is there, the sync byte stays 0.
  EXPECT_EQ(Run(Headless("KALVERO.003")), 0) << stderr_;
  // Not an effect part: no player to find.
  EXPECT_EQ(Run(Headless("PROBE.EXE")), 1) << stderr_;
}

TEST_F(SessionTest, ProgramsThatSetNoModeStartInMode13hSetThroughTheBios) {
  EXPECT_EQ(Run(Headless("KALVERO.002")), 0x13) << stderr_;
  EXPECT_EQ(Run(Headless("mode-plain")), 0x13) << stderr_;
  // The others find the power-on text mode.
  EXPECT_EQ(Run(Headless("KALVERO.004")), 0x03) << stderr_;
  EXPECT_EQ(Run(Headless("OTHER.EXE")), 0x03) << stderr_;
}

TEST_F(SessionTest, TextEndScreenIsLeftInTheTerminal) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Run(Headless("END.EXE")), 0) << stderr_;
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\u2584\u2588\u2580\n\n\nby\n\n\n");
  // The test card ends in a blank text mode: nothing to print.
  Options o = Headless("testcard");
  o.keys = {{{0x01, false}, 200 * kMillisecond}};
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Run(o), 0) << stderr_;
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

// In a window (SDL's dummy video): real time, sound through SDL's queue.
class LiveSessionTest : public SessionTest {
 protected:
  void SetUp() override {
    SessionTest::SetUp();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_VSYNC", "0", 1);
    // SDL's disk driver writes what the device would play into a file.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", (dir_ / "device.raw").c_str(), 1);
  }
  void TearDown() override {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    SessionTest::TearDown();
  }

  Options Live(const std::string& program) const {
    Options o = Headless(program);
    o.headless = false;
    return o;
  }
};

TEST_F(LiveSessionTest, SoundReachesTheDeviceInOrder) {
  Options o = Live("TONE.EXE");
  o.clock = 0;
  o.until = 800 * kMillisecond;
  ASSERT_EQ(Run(o), 0) << stderr_;
  std::vector<uint8_t> raw = Bytes(dir_ / "device.raw");
  std::vector<int16_t> device(raw.size() / 2);
  std::memcpy(device.data(), raw.data(), device.size() * 2);
  // The device plays the tone as the program made it.  Count the longest
  // stretch that follows the tone.
  size_t first = 0;
  while (first < device.size() && device[first] == 0) ++first;
  ASSERT_LT(first, device.size()) << "no sound reached the device";
  int64_t start = 0;
  while (start < FramesAt(kPauseFrom) && ToneSample(start, 0) != device[first]) ++start;
  size_t run = 0;
  while (first + run < device.size() &&
         device[first + run] == ToneSample(start + static_cast<int64_t>(run), 0)) {
    ++run;
  }
  // At least a quarter of a second without a sample lost or repeated.
  EXPECT_GE(run, static_cast<size_t>(kToneRate / 4));
}

// ALSA without a sound card: one warning line, none of the library's own.
TEST_F(LiveSessionTest, NoSoundCardGivesOneWarning) {
  if (std::filesystem::exists("/dev/snd")) GTEST_SKIP() << "this machine has a sound card";
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  Options o = Live("TONE.EXE");
  o.until = 300 * kMillisecond;
  EXPECT_EQ(Run(o), 0) << stderr_;
  EXPECT_EQ(std::count(stderr_.begin(), stderr_.end(), '\n'), 1) << stderr_;
  EXPECT_NE(stderr_.find("sound off (no audio device"), std::string::npos) << stderr_;
}

TEST_F(LiveSessionTest, WindowKeepsTheEndScreenUntilAKey) {
  Options o = Live("END.EXE");
  o.noSound = true;
  o.keys = {{{0x01, false}, 700 * kMillisecond}};
  // The run lasts to the key, not to the program's end: a picture just
  // before the key is still taken.
  o.screenshots = {{650 * kMillisecond, dir_ / "held.png"}};
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Run(o), 0) << stderr_;
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\u2584\u2588\u2580\n\n\nby\n\n\n");
  EXPECT_TRUE(std::filesystem::exists(dir_ / "held.png"));
}

TEST_F(SessionTest, RecordingKeepsTheEndScreenForAWhile) {
  if (!HaveFfprobe()) GTEST_SKIP() << "no ffprobe";
  Options o = Headless("END.EXE");
  o.record = dir_ / "end.mkv";
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(Run(o), 0) << stderr_;
  ::testing::internal::GetCapturedStdout();
  // Frame 0 and every frame start in the 3 s after the program's end.
  EXPECT_EQ(FramesIn(o.record), 211);
}

// Nothing moves the clock: the picture at time 0 is still taken and recorded.
TEST_F(SessionTest, RunThatEndsAtPowerOnKeepsItsPictures) {
  struct Case {
    const char* program;
    std::optional<VirtualTime> until;
    int status;
  };
  const Case cases[] = {
      {"TONE.EXE", 0, 0},             // --until 0
      {"QUIT.EXE", std::nullopt, 3},  // a program that ends at once
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.program);
    Options o = Headless(c.program);
    o.until = c.until;
    o.screenshots = {{0, dir_ / "shot.png"}};
    if (HaveFfprobe()) o.record = dir_ / "run.mkv";
    ASSERT_EQ(Run(o), c.status) << stderr_;
    auto shot = ReadPng(dir_ / "shot.png");
    ASSERT_TRUE(shot);
    EXPECT_GT(shot->width * shot->height, 0);
    if (!o.record.empty()) {
      EXPECT_EQ(FramesIn(o.record), 1);
    }
    std::filesystem::remove(dir_ / "shot.png");
  }
}

TEST_F(SessionTest, ScreenshotsAtTheEndAreTakenAndThoseAfterItReported) {
  Options o = Headless("TONE.EXE");
  o.until = kSecond;
  o.screenshots = {{500 * kMillisecond, dir_ / "early.png"},
                   {kSecond, dir_ / "end.png"},
                   {1500 * kMillisecond, dir_ / "late.png"}};
  EXPECT_EQ(Run(o), 1);
  EXPECT_TRUE(ReadPng(dir_ / "early.png"));
  EXPECT_TRUE(ReadPng(dir_ / "end.png"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "late.png"));
  EXPECT_EQ(stderr_, "kalvero: no picture at 1.5 s: the run ended at 1 s\n");
}

TEST_F(SessionTest, UnknownProgramIsAUsageError) {
  EXPECT_EQ(Run(Headless("KALVERO.XYZ")), 2);
  EXPECT_NE(stderr_.find("KALVERO.XYZ"), std::string::npos);
  for (const char* known : {"KALVERO.EXE", "TESTCARD", "TONE.EXE"}) {
    EXPECT_NE(stderr_.find(known), std::string::npos) << known << " in " << stderr_;
  }
}

}  // namespace
}  // namespace kalvero::host
