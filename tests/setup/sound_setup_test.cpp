// The sound setup program on its own, driven by scripted keys.
#include "setup/sound_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "artwork/fonts/fonts.h"
#include "artwork/pictures/setup_background.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/text/bitmap_font.h"
#include "tests/support/test_show.h"

namespace kalvero::setup {
namespace {

using artwork::setup_background::BackgroundPicture;
using artwork::setup_background::PictureBytes;

using namespace kalvero::test;

const std::string kHeader = ";Quintavarelle sound configuration file";

class SoundSetupTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so files, clock and environment changed in one
  // do not carry over to the next.
  SoundSetupTest() { show.AddProgram("setup", "KALVERO.000", &setup::MakeProgram); }

  // The setup's exit code; the completion value must be a normal end.
  int RunSetup() {
    // The low byte is the exit code and the bits above it tell how the program ended, so a
    // completion of 0xFF is a normal end with code 255, not a failure.
    const uint32_t completion = show.Run("KALVERO.000");
    EXPECT_EQ(completion & ~0xFFu, 0u) << "started and ended normally";
    return static_cast<int>(completion & 0xFF);
  }

  bool DacAllBlack() {
    const auto& dac = show.pc.vga().dac();
    return std::all_of(dac.begin(), dac.end(), [](uint8_t v) { return v == 0; });
  }

  TestShow show;
};

TEST_F(SoundSetupTest, StartsLeaveModeThirteenAllBlackAndLeavingRestoresTheMode) {
  struct Case {
    std::string name;
    std::vector<Key> keys;
    int exitCode;
  };
  const std::vector<Case> cases = {{"RUN DEMO", {kEnter}, 0},
                                   {"RUN DEMO LOOPING", {kDown, kEnter}, 1},
                                   {"Escape", {kEscape}, 255},
                                   {"EXIT TO DOS", {kUp, kEnter}, 255}};
  bool flashed = false;
  bool fadedOut = false;
  // The listener catches states that are gone again when the program ends. A DAC entry has three
  // bytes, so entry 58 begins at 3 * 58 = 174, and 63 is the most a 6-bit component holds.
  show.pc.AddFrameListener([&](const Frame& frame) {
    const bool white =
        frame.dac[3 * 58] == 63 && frame.dac[3 * 58 + 1] == 63 && frame.dac[3 * 58 + 2] == 63;
    flashed = flashed || white;
    fadedOut = fadedOut ||
               std::all_of(frame.dac.begin(), frame.dac.end(), [](uint8_t v) { return v == 0; });
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one show directory. Without this, a file written by an earlier start would
    // make the check after Escape fail and the check after a later start prove nothing.
    std::filesystem::remove(show.showDir / "KALVERO.CFG");
    Registers r;
    r.ax = 0x0003;  // a start leaves mode 13h: begin each case in text mode
    show.pc.Int(0x10, r);
    // The clock runs on through the cases, so key times count from Now(). In the two-key cases the
    // second key comes 400 ms from now.
    VirtualTime t = show.pc.Now() + 100 * kMillisecond;
    for (const Key& key : c.keys) {
      show.PressKeys({key}, t);
      t += 300 * kMillisecond;
    }
    flashed = false;
    fadedOut = false;
    EXPECT_EQ(RunSetup(), c.exitCode);
    EXPECT_TRUE(flashed) << "entry 58 flashes to white";
    EXPECT_TRUE(fadedOut);
    if (c.exitCode == 255) {
      EXPECT_EQ(show.VideoMode(), 3);
      EXPECT_FALSE(show.ReadShowFile("KALVERO.CFG").has_value());
    } else {
      EXPECT_EQ(show.VideoMode(), 0x13);
      EXPECT_TRUE(DacAllBlack());
      EXPECT_TRUE(show.ReadShowFile("KALVERO.CFG").has_value());
    }
  }
}

TEST_F(SoundSetupTest, KeysTypedBeforeItStartsAreDropped) {
  // 0x01 and 0x81 are the keyboard's codes for pressing and releasing Escape. If they outlived the
  // program's start, it would end with 255 instead of the 0 that the later Enter brings.
  show.pc.PressKeyBytesNow({0x01});
  show.pc.IdleUntil(10 * kMillisecond);
  show.pc.PressKeyBytesNow({0x81});
  show.pc.IdleUntil(20 * kMillisecond);
  show.PressKeys({kEnter}, 200 * kMillisecond);
  EXPECT_EQ(RunSetup(), 0);
}

TEST_F(SoundSetupTest, EscapeInAnOptionMenuChangesNothingAndComesBackToItsEntry) {
  // SOUND CARD, a step in its menu, Escape; back on SOUND CARD, up to RUN DEMO.
  show.PressKeys({kDown, kDown, kEnter, kDown, kEscape, kUp, kUp, kEnter});
  // Two steps up reach RUN DEMO only from SOUND CARD, so code 0 shows that the cursor came back to
  // its entry. Device 8 with interrupt 4 and port 1016 in the file shows that the step inside the
  // option menu was not taken as a choice.
  EXPECT_EQ(RunSetup(), 0);
  EXPECT_EQ(
      show.ReadShowFile("KALVERO.CFG"),
      OptionFileText({kHeader, "/d:Silence  ;8", "/irq:4", "/port:1016", "/v:255", ""}, false));
}

// Rows 190 to 194 of the background with `line` drawn on them in the status
// font, centred at 4 pixels a character.
std::vector<uint8_t> StatusRows(std::string_view line) {
  constexpr int kTop = 190, kRows = 5;
  // A second machine draws the expected rows, so the screen under test is not touched. The picture
  // goes in before the text because the comparison also covers the background between the letters.
  Machine pc;
  Registers r;
  r.ax = 0x0013;
  pc.Int(0x10, r);
  const PictureBytes& picture = BackgroundPicture();
  pc.memory().WriteBlock({0xA000, 0}, picture.data(), picture.size());
  runtime::BitmapFont font(pc);
  runtime::FontRecord statusFont;
  font.LoadFont(statusFont, artwork::fonts::kSetupStatusFont);
  statusFont.colour = 254;
  // A line of 26 characters takes 104 pixels and starts at (320 - 104) / 2 = 108. Eighty
  // characters fill the row, which is the longest line this sum allows.
  const auto x = static_cast<uint16_t>((320 - 4 * static_cast<int>(line.size())) / 2);
  font.DrawTextAt(0xA000, x, kTop, statusFont, 1, line);
  std::vector<uint8_t> rows(320 * kRows);
  pc.memory().ReadBlock({0xA000, 320 * kTop}, rows.data(), rows.size());
  return rows;
}

// The range stops before row top + count, which must stay within the 200 rows of the screen.
std::vector<uint8_t> RowsOf(const Frame& frame, int top, int count) {
  return {frame.pixels.begin() + 320 * top, frame.pixels.begin() + 320 * (top + count)};
}

TEST_F(SoundSetupTest, ClosedOptionMenuLeavesTheMainMenuAsItWasWithTheNewStatus) {
  std::optional<Frame> before, after;
  // The first frame is taken after the four steps down but before the Enter at 1300 ms, the second
  // when the option menu has closed but before the Escape at 6500 ms. Changing the key times means
  // changing these two as well.
  show.pc.AddFrameListener([&](const Frame& frame) {
    if (!before && frame.time > 1200 * kMillisecond) before = frame;
    if (!after && frame.time > 6 * kSecond) after = frame;
  });
  show.PressKeys({kDown, kDown, kDown, kDown});  // over FREQUENCY to IRQ
  show.PressKeys({kEnter, kDown, kDown, kDown, kDown, kDown, kDown, kEnter},  // IRQ 4 to 10
                 1300 * kMillisecond);
  show.PressKeys({kEscape}, 6500 * kMillisecond);
  EXPECT_EQ(RunSetup(), 255);
  ASSERT_TRUE(before && after);

  EXPECT_EQ(std::vector<uint8_t>(after->dac.begin() + 3 * 58, after->dac.begin() + 3 * 59),
            (std::vector<uint8_t>{63, 0, 0}))
      << "the flash is over";
  EXPECT_EQ(RowsOf(*before, 190, 5), StatusRows("NO SOUND,3F8H[COM1],IRQ  4"));
  EXPECT_EQ(RowsOf(*after, 190, 5), StatusRows("NO SOUND,3F8H[COM1],IRQ 1O"));
  // The cursor is on IRQ in both frames, so everything above the status line must match byte for
  // byte.
  EXPECT_EQ(RowsOf(*after, 0, 190), RowsOf(*before, 0, 190)) << "no trace of the option menu";
  EXPECT_EQ(RowsOf(*after, 195, 5), RowsOf(*before, 195, 5));
}

TEST_F(SoundSetupTest, ChoosingADeviceEnablesItsFrequencyMenu) {
  // Three steps down from device 8 go to 1, 2 and 3. FREQUENCY is the next entry down only if
  // device 3 has enabled it; otherwise the cursor would land on PORT NUMBER and the keys after it
  // would change the port. From 16000 at entry 5, seven steps reach 44000 at entry 12.
  show.PressKeys({kDown, kDown,  kEnter,          // SOUND CARD
                  kDown, kDown,  kDown,  kEnter,  // NO SOUND round to PRO STEREO
                  kDown, kEnter,                  // FREQUENCY, now enabled
                  kDown, kDown,  kDown,  kDown,  kDown, kDown, kDown, kEnter,  // 16000 to 44000
                  kUp,   kUp,    kUp,    kEnter});                             // RUN DEMO
  EXPECT_EQ(RunSetup(), 0);
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"),
            OptionFileText({kHeader, "/d:DMA-SB-Stereo  ;3", "/irq:7", "/port:544", "/dma:1",
                            "/f:44000", "/v:255", ""},
                           false));
}

TEST_F(SoundSetupTest, GusSkipsFrequencyAndDmaChannelBothWays) {
  show.pc.dos().SetEnvironment({"ULTRASND=240,3,3,5,5"});
  std::optional<Frame> menuShown;
  show.pc.AddFrameListener([&](const Frame& frame) {
    // The first key comes at 200 ms, so this frame shows the menu untouched, with the cursor still
    // on RUN DEMO.
    if (!menuShown && frame.time > 50 * kMillisecond) menuShown = frame;
  });
  // From PORT NUMBER two steps up pass SOUND CARD and reach RUN DEMO LOOPING, hence exit code 1.
  // If FREQUENCY could take the cursor, they would end on SOUND CARD instead.
  show.PressKeys({kDown, kDown, kDown, kEnter,  // over FREQUENCY to PORT NUMBER
                  kDown, kEnter,                // 24OH to 25OH
                  kUp, kUp, kEnter},            // over FREQUENCY to RUN DEMO LOOPING
                 200 * kMillisecond);
  EXPECT_EQ(RunSetup(), 1);
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"),
            OptionFileText({kHeader, "/d:GUS  ;6", "/irq:5", "/port:592", "/v:255", ""}, false));

  ASSERT_TRUE(menuShown.has_value());
  // Counts the pixels of each palette index in one menu entry. Entries are 8 rows high and 11
  // apart from row 56, so entry 2 covers rows 78 to 85.
  auto coloursOfLine = [&](int entry) {
    std::vector<int> seen(256);
    for (int y = 56 + 11 * entry; y < 64 + 11 * entry; ++y) {
      for (int x = 103; x < 320; ++x) ++seen[menuShown->pixels[y * 320 + x]];
    }
    return seen;
  };
  EXPECT_GT(coloursOfLine(0)[129], 0) << "the cursor entry";
  EXPECT_GT(coloursOfLine(2)[255], 0);
  // Entries 3 and 6 are FREQUENCY and DMA CHANNEL. Finding no 255 beside the grey 130 shows that
  // no part of them is drawn as an enabled entry.
  for (int disabled : {3, 6}) {
    EXPECT_GT(coloursOfLine(disabled)[130], 0);
    EXPECT_EQ(coloursOfLine(disabled)[255], 0);
  }
  const auto& dac = menuShown->dac;
  EXPECT_EQ(std::vector<uint8_t>(dac.begin() + 3 * 128, dac.begin() + 3 * 131),
            (std::vector<uint8_t>{63, 0, 0, 0, 0, 63, 32, 32, 32}));
  int statusPixels = 0;
  for (int y = 190; y < 195; ++y) {
    for (int x = 0; x < 320; ++x) statusPixels += menuShown->pixels[y * 320 + x] == 255;
  }
  EXPECT_GT(statusPixels, 100) << "the status line";
}

struct ReadBackCase {
  std::string name;
  std::vector<std::string> section;
};

// SoundSetupTest already derives from Test, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class ReadBackTest : public SoundSetupTest, public ::testing::WithParamInterface<ReadBackCase> {};

TEST_P(ReadBackTest, ExistingFileIsWrittenBackAsItWas) {
  std::vector<std::string> lines = {kHeader};
  lines.insert(lines.end(), GetParam().section.begin(), GetParam().section.end());
  lines.insert(lines.end(), {"/v:255", ""});
  show.WriteShowFile("KALVERO.CFG", OptionFileText(lines, true));
  // Enter falls on RUN DEMO at once, so what is written comes straight from what was read, with no
  // choice made in between.
  show.PressKeys({kEnter});
  EXPECT_EQ(RunSetup(), 0);
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"), OptionFileText(lines, false));
}

// Devices 6 and 8 have no /dma or /f line, and none may be added on writing. Values that no menu
// offers, such as port 999, must survive as well.
INSTANTIATE_TEST_SUITE_P(
    Devices, ReadBackTest,
    ::testing::Values(
        ReadBackCase{"Sb16Stereo",
                     {"/d:DMA-SB-Stereo  ;1", "/irq:5", "/port:544", "/dma:1", "/f:22000"}},
        ReadBackCase{"Sb16Mono",
                     {"/d:DMA-SB-Mono  ;2", "/irq:10", "/port:528", "/dma:5", "/f:8000"}},
        ReadBackCase{"SbProStereo",
                     {"/d:DMA-SB-Stereo  ;3", "/irq:7", "/port:560", "/dma:3", "/f:44000"}},
        ReadBackCase{"SbProMono",
                     {"/d:DMA-SB-Mono  ;4", "/irq:2", "/port:512", "/dma:0", "/f:12000"}},
        ReadBackCase{"Sb", {"/d:DMA-SB-Mono  ;5", "/irq:15", "/port:688", "/dma:7", "/f:10000"}},
        ReadBackCase{"Gus", {"/d:GUS  ;6", "/irq:11", "/port:576"}},
        ReadBackCase{"Pas", {"/d:DMA-SB-Mono  ;7", "/irq:9", "/port:640", "/dma:6", "/f:38000"}},
        ReadBackCase{"NoSound", {"/d:Silence  ;8", "/irq:3", "/port:760"}},
        ReadBackCase{"ValuesInNoTable",
                     {"/d:DMA-SB-Mono  ;2", "/irq:1", "/port:999", "/dma:2", "/f:11025"}}),
    [](const ::testing::TestParamInfo<ReadBackCase>& p) { return p.param.name; });

TEST_F(SoundSetupTest, FileOnDriveCIsReadWhenTheCurrentOneIsMissingOrShort) {
  const std::string gus =
      OptionFileText({kHeader, "/d:GUS  ;6", "/irq:12", "/port:608", "/v:255", ""}, false);
  show.WriteDriveCFile("KALVERO.CFG", gus);
  for (bool shortFile : {false, true}) {
    SCOPED_TRACE(shortFile ? "short file" : "no file");
    // This file stops after its device line, so its device 8 must not be mixed with the interrupt
    // and port read from drive C.
    if (shortFile) show.WriteShowFile("KALVERO.CFG", kHeader + "\r\n/d:Silence  ;8\r\n");
    show.PressKeys({kEnter}, show.pc.Now() + 100 * kMillisecond);
    EXPECT_EQ(RunSetup(), 0);
    EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"), gus);
    std::filesystem::remove(show.showDir / "KALVERO.CFG");
  }
}

TEST_F(SoundSetupTest, WrongHeaderOnDriveCIsRefusedToo) {
  show.WriteDriveCFile(
      "KALVERO.CFG",
      OptionFileText({"Quintavarelle sound configuration file", "/d:GUS  ;6"}, false));
  // No keys are scripted: the refusal has to end the program before a menu waits for one. The
  // header on drive C lacks its leading semicolon.
  EXPECT_EQ(RunSetup(), 255);
  EXPECT_EQ(show.output, " Don`t touch my config files.\r\n");
  EXPECT_EQ(show.VideoMode(), 3);
}

TEST_F(SoundSetupTest, BlasterAloneGivesTheSoundBlaster) {
  show.pc.dos().SetEnvironment({"BLASTER=A220 I5 D1 H5 T6"});
  show.PressKeys({kEnter});
  EXPECT_EQ(RunSetup(), 0);
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"),
            OptionFileText({kHeader, "/d:DMA-SB-Mono  ;5", "/irq:5", "/port:544", "/dma:1",
                            "/f:16000", "/v:255", ""},
                           false));
}

// A read-only file in the show directory sends the new choices to drive C;
// the next start must read them there, not the stale file again.
TEST_F(SoundSetupTest, AReadOnlyFileInTheShowDirectoryDoesNotHideDriveC) {
  const std::string stale =
      OptionFileText({kHeader, "/d:GUS  ;6", "/irq:11", "/port:576", "/v:255", ""}, true);
  show.WriteShowFile("KALVERO.CFG", stale);
  std::filesystem::permissions(show.showDir / "KALVERO.CFG",
                               std::filesystem::perms::owner_read |
                                   std::filesystem::perms::group_read |
                                   std::filesystem::perms::others_read);
  const std::string chosen = OptionFileText(
      {kHeader, "/d:DMA-SB-Mono  ;5", "/irq:5", "/port:544", "/dma:1", "/f:22000", "/v:255", ""},
      false);
  show.WriteDriveCFile("KALVERO.CFG", chosen);
  show.PressKeys({kEnter});
  // The same RUN DEMO choice ends with 0 when the file goes to the current directory.
  EXPECT_EQ(RunSetup(), 2) << "written on drive C";
  // The two files name different devices, so this tells which one was read: had it been the stale
  // one, drive C would now hold the GUS lines.
  EXPECT_EQ(show.ReadDriveCFile("KALVERO.CFG"), chosen) << "the choices kept";
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"), stale);
}

// The BLASTER variable as people write it, in lower case with a double blank.
TEST_F(SoundSetupTest, BlasterInLowerCaseWithDoubleBlanksIsRead) {
  // The double blank must not count as an empty item, and the tab separates like a blank: the port
  // becomes 220h = 544, the interrupt 5 and the DMA channel 1.
  show.pc.dos().SetEnvironment({"BLASTER=a220  i5\td1"});
  show.PressKeys({kEnter});
  EXPECT_EQ(RunSetup(), 0);
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"),
            OptionFileText({kHeader, "/d:DMA-SB-Mono  ;5", "/irq:5", "/port:544", "/dma:1",
                            "/f:16000", "/v:255", ""},
                           false));
}

}  // namespace
}  // namespace kalvero::setup
