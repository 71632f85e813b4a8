// The setup's reading and writing of the option file.
#include "setup/settings_file.h"

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "tests/support/test_show.h"

namespace kalvero::setup {
namespace {

using loader::SoundSection;
using test::OptionFileText;

// The match is exact: cases below expect kWrongHeader for one blank more at the end and for the
// same words in capitals.
const std::string kHeader = ";Quintavarelle sound configuration file";
// What the reader starts from: the values a file that gives none keeps.
constexpr SoundSection kBefore{.device = 8, .irq = 7, .port = 544, .dma = 1, .frequency = 16000};

// The name becomes part of the test name, so it must be unique within the suite and free of
// blanks. The section is filled by position in the order device, irq, port, dma, frequency: {6,
// 11, 576, 1, 16000} is device 6 on interrupt 11.
struct ReadCase {
  std::string name;
  std::string text;
  SectionRead result;
  SoundSection section;
};

class ReadSoundSectionTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadSoundSectionTest, ReadsTheSectionLines) {
  const ReadCase& c = GetParam();
  test::TestShow show;
  show.WriteShowFile("KALVERO.CFG", c.text);
  // Starting from kBefore shows which fields the reader left alone. The Gus case has no /dma or /f
  // line, so its expected 1 and 16000 come from here.
  SoundSection section = kBefore;
  EXPECT_EQ(ReadSoundSection(show.pc.dos(), "KALVERO.CFG", section), c.result);
  EXPECT_EQ(section.device, c.section.device);
  EXPECT_EQ(section.irq, c.section.irq);
  EXPECT_EQ(section.port, c.section.port);
  EXPECT_EQ(section.dma, c.section.dma);
  EXPECT_EQ(section.frequency, c.section.frequency);
  // The file must be closed again on the early exits too, such as a wrong header or an end in the
  // middle of the section.
  EXPECT_EQ(show.pc.dos().files().openCount(), 0);
}

// The number after the semicolon decides which lines must follow: device 5 needs /dma and /f,
// while 6 and 8 end at /port. A field that is not wholly digits counts as 0, so "22Oh", " 1" and
// "16000 " give 0, whereas 999 is kept though it is in no table. When the file stops early the
// result is kNotRead, and the device and interrupt already read must not reach the caller's
// section.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadSoundSectionTest,
    ::testing::Values(
        ReadCase{
            "Gus",
            OptionFileText({kHeader, "/d:GUS  ;6", "/irq:11", "/port:576", "/v:255", ""}, true),
            SectionRead::kRead,
            {6, 11, 576, 1, 16000}},
        ReadCase{"SoundBlaster",
                 OptionFileText({kHeader, "/d:DMA-SB-Mono  ;5", "/irq:5", "/port:544", "/dma:3",
                                 "/f:8000", "/v:255", ""},
                                true),
                 SectionRead::kRead,
                 {5, 5, 544, 3, 8000}},
        ReadCase{"NoSound",
                 OptionFileText({kHeader, "/d:Silence  ;8", "/irq:15", "/port:1016", "/v:255", ""},
                                false),
                 SectionRead::kRead,
                 {8, 15, 1016, 1, 16000}},
        ReadCase{"LinesEndingInLfAlone",
                 kHeader + "\n/d:DMA-SB-Stereo  ;1\n/irq:2\n/port:688\n/dma:7\n/f:44000\n",
                 SectionRead::kRead,
                 {1, 2, 688, 7, 44000}},
        ReadCase{"LastLineWithoutLineEnd",
                 kHeader + "\r\n/d:GUS  ;6\r\n/irq:12\r\n/port:592",
                 SectionRead::kRead,
                 {6, 12, 592, 1, 16000}},
        ReadCase{"ValuesInNoTable",
                 OptionFileText({kHeader, "/d:DMA-SB-Mono  ;7", "/irq:1", "/port:999", "/dma:2",
                                 "/f:11025", "/v:255", ""},
                                true),
                 SectionRead::kRead,
                 {7, 1, 999, 2, 11025}},
        ReadCase{"FieldsThatAreNoNumbers",
                 OptionFileText({kHeader, "/d:DMA-SB-Mono  ;2", "/irq:", "/port:22Oh", "/dma: 1",
                                 "/f:16000 ", "/v:255", ""},
                                true),
                 SectionRead::kRead,
                 {2, 0, 0, 0, 0}},
        // No device named: device 0, its lines read as for no sound (no DMA
        // or frequency line follows); the settings then make it NO SOUND.
        ReadCase{"DeviceLineWithoutSemicolon",
                 OptionFileText({kHeader, "/d:GUS 6", "/irq:11", "/port:576", "/v:255", ""}, true),
                 SectionRead::kRead,
                 {0, 11, 576, 1, 16000}},
        ReadCase{
            "DeviceNumberOfNoDevice",
            OptionFileText({kHeader, "/d:GUS  ;9", "/irq:11", "/port:576", "/v:255", ""}, true),
            SectionRead::kRead,
            {0, 11, 576, 1, 16000}},
        ReadCase{"HeaderWithOneBlankMore",
                 OptionFileText({kHeader + " ", "/d:GUS  ;6", "/irq:11", "/port:576"}, true),
                 SectionRead::kWrongHeader, kBefore},
        ReadCase{"HeaderInOtherCase",
                 OptionFileText({";QUINTAVARELLE SOUND CONFIGURATION FILE", "/d:GUS  ;6", "/irq:11",
                                 "/port:576"},
                                false),
                 SectionRead::kWrongHeader, kBefore},
        ReadCase{"Empty", "", SectionRead::kNotRead, kBefore},
        ReadCase{"EndsBeforeThePortLine", OptionFileText({kHeader, "/d:GUS  ;6", "/irq:11"}, false),
                 SectionRead::kNotRead, kBefore},
        ReadCase{
            "EndsBeforeTheFrequencyLine",
            OptionFileText({kHeader, "/d:DMA-SB-Mono  ;5", "/irq:5", "/port:544", "/dma:3"}, false),
            SectionRead::kNotRead, kBefore}),
    [](const ::testing::TestParamInfo<ReadCase>& p) { return p.param.name; });

TEST(ReadSoundSectionMissingTest, NoFileIsNotRead) {
  test::TestShow show;
  SoundSection section = kBefore;
  EXPECT_EQ(ReadSoundSection(show.pc.dos(), "KALVERO.CFG", section), SectionRead::kNotRead);
  EXPECT_EQ(ReadSoundSection(show.pc.dos(), "C:\\KALVERO.CFG", section), SectionRead::kNotRead);
}

TEST(WriteOptionFileTest, CurrentDirectoryThenDriveCThenNowhere) {
  // Device 6 gets no /dma or /f line, so the 3 and 44000 given here must not turn up in the
  // expected text.
  const SoundSection gus{.device = 6, .irq = 5, .port = 576, .dma = 3, .frequency = 44000};
  const std::string expected =
      OptionFileText({kHeader, "/d:GUS  ;6", "/irq:5", "/port:576", "/v:255", ""}, false);
  test::TestShow show;
  EXPECT_EQ(WriteOptionFile(show.pc.dos(), gus), SectionWritten::kCurrentDirectory);
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"), expected);

  // An old, longer file is replaced from its first byte.
  show.WriteShowFile("KALVERO.CFG", std::string(600, 'x'));
  // The old content is longer than the new text, so comparing the whole file would reveal a tail
  // left behind.
  EXPECT_EQ(WriteOptionFile(show.pc.dos(), gus), SectionWritten::kCurrentDirectory);
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"), expected);

  // The steps build on one another: the show directory stays read-only while drive C is closed as
  // well, so the last write has nowhere left to go.
  show.MakeShowDirReadOnly();
  EXPECT_EQ(WriteOptionFile(show.pc.dos(), gus), SectionWritten::kDriveC);
  EXPECT_EQ(show.ReadDriveCFile("KALVERO.CFG"), expected);

  show.MakeDriveCReadOnly();
  // The copy from the step before is removed, so the write finds no existing file on drive C to
  // fill again.
  std::filesystem::remove(show.driveC / "KALVERO.CFG");
  EXPECT_EQ(WriteOptionFile(show.pc.dos(), gus), SectionWritten::kNowhere);
  EXPECT_EQ(show.pc.dos().files().openCount(), 0);
}

TEST(WriteOptionFileTest, ReadOnlyFileInTheCurrentDirectoryGoesToDriveC) {
  test::TestShow show;
  show.WriteShowFile("KALVERO.CFG", "kept\r\n");
  // By default permissions() replaces the whole set, so owner_read alone takes the write
  // permission from this file while its directory stays as it was.
  std::filesystem::permissions(show.showDir / "KALVERO.CFG", std::filesystem::perms::owner_read);
  const SoundSection silent{.device = 8, .irq = 4, .port = 1016, .dma = 1, .frequency = 16000};
  EXPECT_EQ(WriteOptionFile(show.pc.dos(), silent), SectionWritten::kDriveC);
  // Falling back to drive C must neither empty nor rewrite the protected file.
  EXPECT_EQ(show.ReadShowFile("KALVERO.CFG"), "kept\r\n");
}

}  // namespace
}  // namespace kalvero::setup
