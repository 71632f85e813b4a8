// The show loader with stand-ins for the setup and the player.
#include "loader/show_loader.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/player/resident_player.h"
#include "tests/support/module_builder.h"
#include "tests/support/test_show.h"

namespace kalvero::test {
namespace {

constexpr std::string_view kSoundSection =
    ";Quintavarelle sound configuration file\r\n/v:255\r\n\r\n";

std::unique_ptr<Program> MakeFixedSetup() {
  return std::make_unique<FixedSetup>();
}
std::unique_ptr<Program> MakePlayer() {
  return std::make_unique<RecordingPlayer>();
}

// Writes the file the way the setup does, then ends with the completion value.
void WriteFileAndEnd(Machine& pc, std::string_view fileName, ProgramExit end) {
  const auto created = pc.dos().Create(fileName);
  ASSERT_TRUE(created.ok());
  pc.dos().WriteHost(created.value, {reinterpret_cast<const uint8_t*>(kSoundSection.data()),
                                     kSoundSection.size()});
  pc.dos().Close(created.value);
  throw end;
}

class ShowLoaderTest : public ::testing::Test {
 protected:
  ShowLoaderTest() {
    show.AddProgram("loader", "KALVERO.EXE", &loader::MakeProgram);
    show.AddProgram("setup", "KALVERO.000", &MakeFixedSetup);
    show.AddProgram("player", "KALVERO.DVT", &MakePlayer);
    biosInt09 = show.pc.GetVector(0x09);
    biosInt16 = show.pc.GetVector(0x16);
  }

  void ExpectKeyboardVectorsBack() {
    EXPECT_EQ(show.pc.GetVector(0x09), biosInt09);
    EXPECT_EQ(show.pc.GetVector(0x16), biosInt16);
  }

  TestShow show;
  FarPtr biosInt09;
  FarPtr biosInt16;
};

struct StartCase {
  uint8_t setupExit;
  std::string_view fileName;
  bool onDriveC;
  int starts;  // the third start sees Escape in loop mode
};

class SetupResultTest : public ShowLoaderTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(SetupResultTest, PicksTheFileAndLoopModeAndAppendsTheSequenceOnce) {
  const StartCase& c = GetParam();
  FixedSetup::body = [&](Machine& pc) { WriteFileAndEnd(pc, c.fileName, {c.setupExit, 0}); };
  RecordingPlayer::onStart = [&](Machine& pc, int start) {
    // Any other key goes on looping; Escape stops after this run, not during it.
    const Key key = start == 3 ? kEscape : kSpace;
    pc.ScheduleKeyBytes(pc.Now() + kMillisecond, {key.scanCode});
    pc.ScheduleKeyBytes(pc.Now() + 2 * kMillisecond, {static_cast<uint8_t>(key.scanCode | 0x80)});
    pc.IdleUntil(pc.Now() + 10 * kMillisecond);
  };

  EXPECT_EQ(show.Run("KALVERO.EXE"), 0u);

  const std::string argument = "@" + std::string(c.fileName);
  EXPECT_EQ(RecordingPlayer::tails, std::vector<std::string>(c.starts, argument));
  const std::string expected = std::string(kSoundSection) + OptionFileText({}, true);
  const auto written =
      c.onDriveC ? show.ReadDriveCFile("KALVERO.CFG") : show.ReadShowFile("KALVERO.CFG");
  const auto other =
      c.onDriveC ? show.ReadShowFile("KALVERO.CFG") : show.ReadDriveCFile("KALVERO.CFG");
  EXPECT_EQ(written, expected);
  EXPECT_FALSE(other.has_value());
  EXPECT_TRUE(show.EndScreenShown());
  ExpectKeyboardVectorsBack();
  EXPECT_TRUE(show.pc.dos().lastReport().vectorsLeftHooked.empty());
}

INSTANTIATE_TEST_SUITE_P(Exits, SetupResultTest,
                         ::testing::Values(StartCase{0, "KALVERO.CFG", false, 1},
                                           StartCase{1, "KALVERO.CFG", false, 3},
                                           StartCase{2, "C:\\KALVERO.CFG", true, 1},
                                           StartCase{3, "C:\\KALVERO.CFG", true, 3}));

class NoShowTest : public ShowLoaderTest, public ::testing::WithParamInterface<ProgramExit> {};

TEST_P(NoShowTest, OnlyTheEndScreenAndTheFileUntouched) {
  const std::string before = "left as it was\r\n";
  show.WriteShowFile("KALVERO.CFG", before);
  const ProgramExit end = GetParam();
  FixedSetup::body = [end](Machine& pc) {
    Registers r;
    r.ax = 0x0013;  // the setup leaves another mode
    pc.Int(0x10, r);
    throw end;
  };

  EXPECT_EQ(show.Run("KALVERO.EXE"), 0u);

  EXPECT_TRUE(RecordingPlayer::tails.empty());
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"), before);
  EXPECT_TRUE(show.EndScreenShown());
  ExpectKeyboardVectorsBack();
}

// Left with Escape or EXIT TO DOS, a code no setup gives, Ctrl-C and a
// critical error with the low byte of a start.
INSTANTIATE_TEST_SUITE_P(Exits, NoShowTest,
                         ::testing::Values(ProgramExit{255, 0}, ProgramExit{4, 0},
                                           ProgramExit{0, 1}, ProgramExit{1, 2}));

TEST_F(ShowLoaderTest, MissingOptionFileIsARunTimeError) {
  FixedSetup::body = [](Machine& pc) { pc.dos().Halt(0); };
  EXPECT_EQ(show.Run("KALVERO.EXE"), 2u);
  EXPECT_EQ(show.output, "Runtime error 2\r\n");
  EXPECT_TRUE(RecordingPlayer::tails.empty());
  ExpectKeyboardVectorsBack();
}

TEST_F(ShowLoaderTest, SequenceThatCannotBeWrittenEndsWithTheMessage) {
  FixedSetup::body = [](Machine& pc) {
    Registers r;
    r.ax = 0x0013;
    pc.Int(0x10, r);
    WriteFileAndEnd(pc, "KALVERO.CFG", {0, 0});
  };
  // The host file may not grow past the sound section and the first line.
  const size_t limit = kSoundSection.size() + 32 + 10;
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = limit;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const uint32_t result = show.Run("KALVERO.EXE");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedSignal);

  EXPECT_EQ(result, 0u);
  EXPECT_EQ(show.output, "Error: I need writing a CFG file in default unit or in C unit.\r\n");
  EXPECT_TRUE(RecordingPlayer::tails.empty());
  EXPECT_EQ(show.VideoMode(), 3) << "the mode found at start";
  EXPECT_FALSE(show.EndScreenShown());
  // The sequence, cut short, is not kept: the file is the setup's, whole.
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"), std::string(kSoundSection));
  ExpectKeyboardVectorsBack();
}

TEST_F(ShowLoaderTest, KeysTypedDuringTheShowNeverReachTheBiosBuffer) {
  FixedSetup::body = [](Machine& pc) { WriteFileAndEnd(pc, "KALVERO.CFG", {0, 0}); };
  Registers afterBiosCall;
  Registers beforeBiosCall;
  bool bufferEmpty = false;
  RecordingPlayer::onStart = [&](Machine& pc, int) {
    for (uint8_t scan : {uint8_t{0x1E}, uint8_t{0x1C}, uint8_t{0x01}}) {  // A, Enter, Escape
      pc.ScheduleKeyBytes(pc.Now() + kMillisecond, {scan});
      pc.ScheduleKeyBytes(pc.Now() + 2 * kMillisecond, {static_cast<uint8_t>(scan | 0x80)});
      pc.IdleUntil(pc.Now() + 5 * kMillisecond);
    }
    bufferEmpty =
        pc.memory().Read16(Bios::kKeyboardHead) == pc.memory().Read16(Bios::kKeyboardTail);
    // A call that would wait for a key returns at once, changing nothing.
    beforeBiosCall.ax = 0x0000;
    beforeBiosCall.bx = 0x1234;
    beforeBiosCall.flags = 0x0242;
    afterBiosCall = beforeBiosCall;
    pc.Int(0x16, afterBiosCall);
  };

  EXPECT_EQ(show.Run("KALVERO.EXE"), 0u);

  EXPECT_TRUE(bufferEmpty);
  EXPECT_EQ(afterBiosCall.ax, beforeBiosCall.ax);
  EXPECT_EQ(afterBiosCall.bx, beforeBiosCall.bx);
  EXPECT_EQ(afterBiosCall.flags, beforeBiosCall.flags);
  EXPECT_EQ(show.pc.memory().Read16(Bios::kKeyboardHead),
            show.pc.memory().Read16(Bios::kKeyboardTail))
      << "nothing left for the DOS prompt";
  ExpectKeyboardVectorsBack();
  EXPECT_TRUE(show.pc.dos().lastReport().vectorsLeftHooked.empty());
}

// A player too big for conventional memory: DOS refuses every start with
// error 8 before it runs.  A failed start costs no virtual time, so a loop that
// kept trying would never reach the power-off; the second attempt switches the
// machine off instead, and the count shows it.
int g_bigPlayerStarts = 0;

class BigPlayer : public Program {
 public:
  void Main(Machine&, std::string_view) override {}
  uint16_t ImageParagraphs() const override { return 0xFFFF; }
};

std::unique_ptr<Program> MakeBigPlayer() {
  if (++g_bigPlayerStarts > 1) throw PowerOff{};
  return std::make_unique<BigPlayer>();
}

TEST_F(ShowLoaderTest, LoopModeEndsWhenThePlayerCannotBeStarted) {
  g_bigPlayerStarts = 0;
  show.AddProgram("bigplayer", "KALVERO.DVT", &MakeBigPlayer);
  FixedSetup::body = [](Machine& pc) { WriteFileAndEnd(pc, "KALVERO.CFG", {1, 0}); };
  uint32_t completion = 1;
  EXPECT_NO_THROW(completion = show.Run("KALVERO.EXE"));
  EXPECT_EQ(g_bigPlayerStarts, 1);
  EXPECT_EQ(completion, 0u);
  EXPECT_TRUE(show.EndScreenShown());
  ExpectKeyboardVectorsBack();
}

// The setup's file missing, or not a program: nothing was chosen, so the
// show does not start and the option file stays as it was.
TEST_F(ShowLoaderTest, ASetupThatCannotBeStartedEndsWithTheEndScreen) {
  const std::string before = std::string(kSoundSection) + OptionFileText({}, true);
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* says;
  };
  const std::filesystem::path setupFile = show.showDir / "KALVERO.000";
  const std::vector<Case> cases = {
      {"missing", [&] { std::filesystem::remove(setupFile); }, "file not found"},
      {"empty", [&] { show.WriteShowFile("KALVERO.000", ""); }, "the file is empty"},
      {"not a program", [&] { show.WriteShowFile("KALVERO.000", "MZ and nothing else"); },
       "not a program"},
      {"a directory", [&] { std::filesystem::create_directory(setupFile); }, "it is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(setupFile);
    c.make();
    show.WriteShowFile("KALVERO.CFG", before);
    show.output.clear();
    RecordingPlayer::tails.clear();
    EXPECT_EQ(show.Run("KALVERO.EXE"), 0u);
    EXPECT_TRUE(RecordingPlayer::tails.empty());
    EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"), before);
    EXPECT_FALSE(show.ReadDriveCFile("KALVERO.CFG").has_value());
    EXPECT_TRUE(show.EndScreenShown());
    EXPECT_NE(show.output.find("cannot start KALVERO.000: "), std::string::npos) << show.output;
    EXPECT_NE(show.output.find(c.says), std::string::npos) << show.output;
    ExpectKeyboardVectorsBack();
  }
}

// A player that ends at once with exit code 0, again and again: each start
// takes disk time, so the power-off still comes.
TEST_F(ShowLoaderTest, LoopModeOfAPlayerThatEndsAtOnceStillReachesThePowerOff) {
  FixedSetup::body = [](Machine& pc) { WriteFileAndEnd(pc, "KALVERO.CFG", {1, 0}); };
  const VirtualTime powerOff = show.pc.Now() + kSecond;
  show.pc.PowerOffAt(powerOff);
  RecordingPlayer::onStart = [](Machine&, int start) {
    // A guard far beyond what a second of disk time allows.
    if (start > 200000) throw std::runtime_error("the loop never moved the clock");
  };
  EXPECT_THROW(show.Run("KALVERO.EXE"), PowerOff);
  EXPECT_GT(RecordingPlayer::tails.size(), 1u);
  EXPECT_GE(show.pc.Now(), powerOff);
}

// A player run that did not play the show ends loop mode: starting it again
// would fail the same way for ever.
TEST_F(ShowLoaderTest, LoopModeEndsWhenAPlayerRunDidNotPlayTheShow) {
  for (const uint8_t exitCode : {uint8_t{1}, uint8_t{2}, uint8_t{3}}) {
    SCOPED_TRACE(static_cast<int>(exitCode));
    RecordingPlayer::tails.clear();
    FixedSetup::body = [](Machine& pc) { WriteFileAndEnd(pc, "KALVERO.CFG", {1, 0}); };
    RecordingPlayer::onStart = [exitCode](Machine& pc, int) { pc.dos().Halt(exitCode); };
    EXPECT_EQ(show.Run("KALVERO.EXE"), 0u);
    EXPECT_EQ(RecordingPlayer::tails.size(), 1u);
    EXPECT_TRUE(show.EndScreenShown());
    ExpectKeyboardVectorsBack();
  }
}

// The real player on the show's sequence: its modules in a container, but no
// part file, so a run plays nothing.
TEST_F(ShowLoaderTest, LoopModeEndsWithTheRealPlayerWhenNoPartCanRun) {
  show.AddProgram("realplayer", "KALVERO.DVT", &player::MakeProgram);
  std::vector<uint8_t> container = MakeProgramFile("loader", "needs the KALVERO virtual PC");
  for (uint32_t offset : {5040u, 123050u, 227566u}) {
    container.resize(offset, 0);
    player::testing::ModuleBuilder module(4);
    module.AddPattern();
    const std::vector<uint8_t> bytes = module.Build();
    container.insert(container.end(), bytes.begin(), bytes.end());
  }
  show.WriteShowFile("KALVERO.EXE", std::string(container.begin(), container.end()));
  FixedSetup::body = [](Machine& pc) { WriteFileAndEnd(pc, "KALVERO.CFG", {1, 0}); };
  const VirtualTime start = show.pc.Now();
  EXPECT_EQ(show.Run("KALVERO.EXE"), 0u);
  EXPECT_TRUE(show.EndScreenShown());
  size_t complaints = 0;
  for (size_t at = 0; (at = show.output.find("cannot run kalvero.00", at)) != std::string::npos;
       ++at) {
    ++complaints;
  }
  EXPECT_EQ(complaints, 8u) << "one run of the list: " << show.output;
  EXPECT_NE(show.output.find("cannot run kalvero.001: file not found"), std::string::npos)
      << show.output;
  EXPECT_LT(show.pc.Now() - start, kSecond);
}

// A module that cannot be played ends the list at once, with one message, and
// the loop with it.
TEST_F(ShowLoaderTest, LoopModeEndsWhenTheFirstModuleCannotBePlayed) {
  show.AddProgram("realplayer", "KALVERO.DVT", &player::MakeProgram);
  FixedSetup::body = [](Machine& pc) { WriteFileAndEnd(pc, "KALVERO.CFG", {1, 0}); };
  EXPECT_EQ(show.Run("KALVERO.EXE"), 0u);
  EXPECT_TRUE(show.EndScreenShown());
  EXPECT_EQ(show.output,
            "KALVERO.DVT: cannot play the module at kalvero.exe offset 5040: the file ends "
            "before a module header; the show ends here\r\n");
}

}  // namespace
}  // namespace kalvero::test
