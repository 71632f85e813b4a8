// The loader and the sound setup together, driven by scripted keys, with a
// recording stand-in for the player (and the real player for the sound).
#include <gtest/gtest.h>

#include "loader/show_loader.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/player/resident_player.h"
#include "setup/sound_setup.h"
#include "tests/loader/test_show.h"

namespace kalvero::test {
namespace {

namespace fs = std::filesystem;

const std::string kHeader = ";Quintavarelle sound configuration file";
const std::string kNoSoundFile =
    OptionFileText({kHeader, "/d:Silence  ;8", "/irq:4", "/port:1016", "/v:255", ""}, true);

class ShowFlowTest : public ::testing::Test {
 protected:
  ShowFlowTest() {
    show.AddShowPrograms();
    RecordingPlayer::onStart = [this](Machine& pc, int start) {
      // DOS still holds the setup's completion value when the player starts.
      if (start == 1) setupResult = pc.dos().ReturnCode();
      if (start == escapeOnStart) {
        pc.ScheduleKeyBytes(pc.Now() + kMillisecond, {0x01});
        pc.ScheduleKeyBytes(pc.Now() + 2 * kMillisecond, {0x81});
        pc.IdleUntil(pc.Now() + 10 * kMillisecond);
      }
    };
  }

  TestShow show;
  std::optional<uint16_t> setupResult;
  int escapeOnStart = 0;
};

TEST_F(ShowFlowTest, EscapeOrExitToDosLeavesWithTheEndScreen) {
  const std::string before =
      OptionFileText({kHeader, "/d:GUS  ;6", "/irq:11", "/port:576", "/v:255", ""}, true);
  for (bool withEscape : {true, false}) {
    SCOPED_TRACE(withEscape ? "Escape" : "EXIT TO DOS");
    show.WriteShowFile("KALVERO.CFG", before);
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
  EXPECT_EQ(setupResult, std::optional<uint16_t>(0));
  EXPECT_EQ(RecordingPlayer::tails, std::vector<std::string>{"@KALVERO.CFG"});
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"), kNoSoundFile);
  EXPECT_FALSE(show.ReadDriveCFile("KALVERO.CFG").has_value());
  EXPECT_TRUE(show.EndScreenShown());
}

TEST_F(ShowFlowTest, RunDemoLoopingStartsThePlayerUntilEscape) {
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
  show.PressKeys({kEnter}, show.pc.Now() + 100 * kMillisecond);
  ASSERT_EQ(show.Run("KALVERO.EXE"), 0u);
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"), kNoSoundFile);
}

TEST_F(ShowFlowTest, ReadOnlyShowDirectoryPutsTheFileOnDriveC) {
  show.MakeShowDirReadOnly();
  for (bool looping : {false, true}) {
    SCOPED_TRACE(looping ? "RUN DEMO LOOPING" : "RUN DEMO");
    RecordingPlayer::tails.clear();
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
  show.MakeShowDirReadOnly();
  show.MakeDriveCReadOnly();
  show.PressKeys({kEnter});
  EXPECT_EQ(show.Run("KALVERO.EXE"), 0u);
  EXPECT_EQ(show.output,
            " There are any problem with units. I need to write\r\n in this unit or in C:\\\r\n");
  EXPECT_TRUE(RecordingPlayer::tails.empty());
  EXPECT_TRUE(show.EndScreenShown());
}

TEST_F(ShowFlowTest, WrongHeaderEndsTheSetupWithMessageTwo) {
  const std::string touched =
      OptionFileText({kHeader + " ", "/d:Silence  ;8", "/irq:4", "/port:1016", "/v:255", ""}, true);
  show.WriteShowFile("KALVERO.CFG", touched);
  EXPECT_EQ(show.Run("KALVERO.EXE"), 0u);
  EXPECT_EQ(show.output, " Don`t touch my config files.\r\n");
  EXPECT_TRUE(RecordingPlayer::tails.empty());
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"), touched);
  EXPECT_TRUE(show.EndScreenShown());
}

// The virtual PC's usual environment names both cards; the UltraSound wins,
// and the real player plays the container's music for it in stereo at 44 kHz.
TEST(ShowWithPlayerTest, FirstRunDemoOnTheUsualEnvironmentPlaysGusStereoAt44000) {
  const fs::path container = fs::path(KALVERO_BINARY_DIR) / "show" / "KALVERO.EXE";
  ASSERT_TRUE(fs::exists(container)) << "the show directory is built with the tests";
  TestShow show;
  show.AddProgram("loader", "KALVERO.EXE", &loader::MakeProgram);
  show.AddProgram("setup", "KALVERO.000", &setup::MakeProgram);
  show.AddProgram("player", "KALVERO.DVT", &player::MakeProgram);
  fs::copy_file(container, show.showDir / "KALVERO.EXE", fs::copy_options::overwrite_existing);
  show.pc.dos().SetEnvironment({"ULTRASND=240,3,3,5,5", "BLASTER=A220 I7 D1 H5 T6"});
  std::vector<SoundCard::Format> opened;
  show.pc.sound().SetFormatListener([&](const SoundCard::Format& f) {
    if (f.rate > 0) opened.push_back(f);
  });
  show.PressKeys({kEnter});

  EXPECT_EQ(show.Run("KALVERO.EXE"), 0u);

  const auto file = show.ReadShowFile("KALVERO.CFG");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->substr(0, file->find("/loop")),
            kHeader + "\r\n/d:GUS  ;6\r\n/irq:5\r\n/port:576\r\n/v:255\r\n\r\n");
  ASSERT_FALSE(opened.empty());
  for (const SoundCard::Format& f : opened) {
    EXPECT_EQ(f.rate, 44000);
    EXPECT_EQ(f.channels, 2);
  }
}

}  // namespace
}  // namespace kalvero::test
