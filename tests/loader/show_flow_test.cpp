// The loader and the sound setup together, driven by scripted keys, with a
// recording stand-in for the player.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>

#include "platform/dos.h"
#include "tests/support/test_show.h"

namespace kalvero::test {
namespace {

const std::string kHeader = ";Quintavarelle sound configuration file";
// The true adds the show's sequence after these lines, so this is the whole file as the player
// gets it, not just the setup's part.
const std::string kNoSoundFile =
    OptionFileText({kHeader, "/d:Silence  ;8", "/irq:4", "/port:1016", "/v:255", ""}, true);

class ShowFlowTest : public ::testing::Test {
 protected:
  // The hook is static and captures this fixture, so it must not be called once the fixture is
  // gone; the constructor sets it anew for each test.
  ShowFlowTest() {
    show.AddShowPrograms();
    RecordingPlayer::onStart = [this](Machine& pc, int start) {
      // DOS still holds the setup's completion value when the player starts.
      if (start == 1) setupResult = pc.dos().ReturnCode();
      // Starts count from 1, so 0 asks for no Escape. The key goes down after 1 ms and up after 2
      // ms, and idling for 10 ms lets both arrive while the player still runs.
      if (start == escapeOnStart) {
        pc.ScheduleKeyBytes(pc.Now() + kMillisecond, {0x01});
        pc.ScheduleKeyBytes(pc.Now() + 2 * kMillisecond, {0x81});
        pc.IdleUntil(pc.Now() + 10 * kMillisecond);
      }
    };
  }

  TestShow show;
  // Stays empty if the player is not started. Later starts leave it alone, because DOS would then
  // hold the player's own exit code.
  std::optional<uint16_t> setupResult;
  int escapeOnStart = 0;
};

TEST_F(ShowFlowTest, EscapeOrExitToDosLeavesWithTheEndScreen) {
  const std::string before =
      OptionFileText({kHeader, "/d:GUS  ;6", "/irq:11", "/port:576", "/v:255", ""}, true);
  for (bool withEscape : {true, false}) {
    SCOPED_TRACE(withEscape ? "Escape" : "EXIT TO DOS");
    show.WriteShowFile("KALVERO.CFG", before);
    // The clock runs on from the first pass to the second, so the keys are timed from now.
    const VirtualTime start = show.pc.Now();
    if (withEscape) {
      show.PressKeys({kEscape}, start + 100 * kMillisecond);
    } else {
      show.PressKeys({kUp, kEnter}, start + 100 * kMillisecond);  // round to the last entry
    }
    EXPECT_EQ(show.Run("KALVERO.EXE"), 0u);
    EXPECT_EQ(show.pc.dos().lastReport().program, "KALVERO.EXE");
    EXPECT_TRUE(show.EndScreenShown());
    EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"), before);
    EXPECT_TRUE(RecordingPlayer::tails.empty());
  }
}

TEST_F(ShowFlowTest, RunDemoWithNoFileAndNoVariables) {
  show.PressKeys({kEnter});
  EXPECT_EQ(show.Run("KALVERO.EXE"), 0u);
  // The completion value carries two answers: 1 is added for looping and 2 for a file on drive C.
  // Neither applies here, so it is 0; the tests below get 1, 2 and 3.
  EXPECT_EQ(setupResult, std::optional<uint16_t>(0));
  EXPECT_EQ(RecordingPlayer::tails, std::vector<std::string>{"@KALVERO.CFG"});
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"), kNoSoundFile);
  EXPECT_FALSE(show.ReadDriveCFile("KALVERO.CFG").has_value());
  EXPECT_TRUE(show.EndScreenShown());
}

TEST_F(ShowFlowTest, RunDemoLoopingStartsThePlayerUntilEscape) {
  // Three runs end by themselves and the loop goes on; Escape during the fourth ends it, hence
  // four tails.
  escapeOnStart = 4;
  show.PressKeys({kDown, kEnter});
  EXPECT_EQ(show.Run("KALVERO.EXE"), 0u);
  EXPECT_EQ(setupResult, std::optional<uint16_t>(1));
  EXPECT_EQ(RecordingPlayer::tails, std::vector<std::string>(4, "@KALVERO.CFG"));
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"), kNoSoundFile) << "one copy of the sequence";
  EXPECT_TRUE(show.EndScreenShown());
}

TEST_F(ShowFlowTest, SecondShowStartRewritesTheSoundSectionBeforeTheSequence) {
  show.PressKeys({kEnter});
  ASSERT_EQ(show.Run("KALVERO.EXE"), 0u);
  // The setup now finds the file of the first show, sequence included. If it kept that sequence,
  // the loader would append a second one and the comparison would fail.
  show.PressKeys({kEnter}, show.pc.Now() + 100 * kMillisecond);
  ASSERT_EQ(show.Run("KALVERO.EXE"), 0u);
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"), kNoSoundFile);
}

TEST_F(ShowFlowTest, ReadOnlyShowDirectoryPutsTheFileOnDriveC) {
  show.MakeShowDirReadOnly();
  for (bool looping : {false, true}) {
    SCOPED_TRACE(looping ? "RUN DEMO LOOPING" : "RUN DEMO");
    RecordingPlayer::tails.clear();
    // Without the reset, the 2 of the first pass could stand in for a value the second pass did
    // not set.
    setupResult.reset();
    escapeOnStart = looping ? 2 : 0;
    const VirtualTime start = show.pc.Now() + 100 * kMillisecond;
    if (looping) {
      show.PressKeys({kDown, kEnter}, start);
    } else {
      show.PressKeys({kEnter}, start);
    }
    EXPECT_EQ(show.Run("KALVERO.EXE"), 0u);
    EXPECT_EQ(setupResult, std::optional<uint16_t>(looping ? 3 : 2));
    EXPECT_EQ(RecordingPlayer::tails,
              std::vector<std::string>(looping ? 2 : 1, "@C:\\KALVERO.CFG"));
    EXPECT_EQ(show.ReadDriveCFile("KALVERO.CFG"), kNoSoundFile);
    EXPECT_FALSE(show.ReadShowFile("KALVERO.CFG").has_value());
  }
}

TEST_F(ShowFlowTest, NeitherPlaceWritableEndsTheSetupWithMessageOne) {
  const std::string messageOne =
      " There are any problem with units. I need to write\r\n in this unit or in C:\\\r\n";
  show.MakeShowDirReadOnly();
  show.MakeDriveCReadOnly();
  // The setup on its own: 255 with the old mode back.
  show.PressKeys({kEnter});
  // The loader takes 255 as no show, which is why the second half gets the end screen and exit
  // code 0.
  EXPECT_EQ(show.Run("KALVERO.000"), 255u);
  EXPECT_EQ(show.output, messageOne);
  EXPECT_EQ(show.VideoMode(), 3);

  // Started by the loader: the end screen and no player.
  show.output.clear();
  show.PressKeys({kEnter}, show.pc.Now() + 100 * kMillisecond);
  EXPECT_EQ(show.Run("KALVERO.EXE"), 0u);
  EXPECT_EQ(show.output, messageOne);
  EXPECT_TRUE(RecordingPlayer::tails.empty());
  EXPECT_TRUE(show.EndScreenShown());
}

TEST_F(ShowFlowTest, WrongHeaderEndsTheSetupWithMessageTwo) {
  const std::string touched =
      OptionFileText({kHeader + " ", "/d:Silence  ;8", "/irq:4", "/port:1016", "/v:255", ""}, true);
  show.WriteShowFile("KALVERO.CFG", touched);
  // No keys are scheduled: one extra space in the header makes the setup end before it needs a
  // choice.
  EXPECT_EQ(show.Run("KALVERO.EXE"), 0u);
  EXPECT_EQ(show.output, " Don`t touch my config files.\r\n");
  EXPECT_TRUE(RecordingPlayer::tails.empty());
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"), touched);
  EXPECT_TRUE(show.EndScreenShown());
}

// RUN DEMO writes the option file 16 times: the setup's six lines of the
// sound section, then the loader's ten lines of the show sequence. A run
// killed at any of them, or whose disk fills there, leaves the file as it was
// before that program wrote it: the user's file, or the setup's whole section.
struct CutCase {
  int write;  // 1-based; past the last, the run is not cut
  bool kill;  // else the write finds the disk full
};

class CutRunTest : public ShowFlowTest, public ::testing::WithParamInterface<CutCase> {};

constexpr int kRunDemoWrites = 16;
constexpr int kSetupWrites = 6;

TEST_P(CutRunTest, LeavesTheOptionFileWhole) {
  const CutCase& c = GetParam();
  const std::vector<std::string> section = {kHeader,     "/d:GUS  ;6", "/irq:11",
                                            "/port:576", "/v:255",     ""};
  const std::string before = OptionFileText(section, true);
  show.WriteShowFile("KALVERO.CFG", before);
  show.PressKeys({kEnter});
  const auto cutRun = [&] {
    int writes = 0;
    show.pc.dos().files().SetWriteFault([&] {
      if (++writes != c.write) return 0;
      if (c.kill) ::raise(SIGKILL);
      return ENOSPC;
    });
    const bool ran = show.Run("KALVERO.EXE") == 0;
    const bool cut = c.write <= kRunDemoWrites;
    std::_Exit(ran && (cut || writes == kRunDemoWrites) ? 0 : 1);
  };
  const bool killed = c.kill && c.write <= kRunDemoWrites;
  EXPECT_EXIT(
      cutRun(),
      [killed](int status) {
        return killed ? WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL
                      : WIFEXITED(status) && WEXITSTATUS(status) == 0;
      },
      "");
  const std::string expected = c.write <= kSetupWrites     ? before
                               : c.write <= kRunDemoWrites ? OptionFileText(section, false)
                                                           : before;
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"), expected);
  // The next run finds only the show's own files.
  const DosFileSystem next(show.showDir, show.driveC);
  for (const auto& dir : {show.showDir, show.driveC}) {
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
      EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
    }
  }
}

std::vector<CutCase> CutCases() {
  std::vector<CutCase> cases;
  for (bool kill : {true, false}) {
    for (int write = 1; write <= kRunDemoWrites + 1; ++write) cases.push_back({write, kill});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EachWrite, CutRunTest, ::testing::ValuesIn(CutCases()),
                         [](const auto& param) {
                           return (param.param.kill ? "KilledAtWrite" : "DiskFullAtWrite") +
                                  std::to_string(param.param.write);
                         });

}  // namespace
}  // namespace kalvero::test
