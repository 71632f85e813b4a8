// The sound settings: detection, the rules that tie them to the device, the
// status line.
#include "setup/sound_settings.h"

#include <gtest/gtest.h>

namespace kalvero::setup {
namespace {

// Settings and menu are kept together because the device decides which main menu entries are
// enabled: FinishLoad and ApplyChoice are both handed this menu, and the status line is asked for
// with it.
struct Loaded {
  SoundSettings settings;
  MainMenuEntries menu = MainMenu;
  bool frequencyEnabled() const { return menu[MainMenuSlot(kFrequency)].enabled; }
  bool dmaEnabled() const { return menu[MainMenuSlot(kDmaChannel)].enabled; }
  std::string status() const { return settings.StatusLine(menu); }
};

// FinishLoad has to follow detection, since it brings the menu into line with the values found.
// Tests that start from file values call Take in place of DetectSoundCard and then finish the same
// way.
Loaded Detect(std::optional<std::string> ultrasnd, std::optional<std::string> blaster) {
  Loaded loaded;
  loaded.settings.DetectSoundCard(ultrasnd, blaster);
  loaded.settings.FinishLoad(loaded.menu);
  return loaded;
}

// Port stands before irq here, the other way round from SoundSection, so rows cannot be copied
// between the two. Ports are in decimal: 576 is 240h.
struct DetectionCase {
  std::optional<std::string> ultrasnd;
  std::optional<std::string> blaster;
  uint16_t device, port, irq, dma, frequency;
};

class DetectionTest : public ::testing::TestWithParam<DetectionCase> {};

TEST_P(DetectionTest, TakesTheCardTheEnvironmentNames) {
  const DetectionCase& c = GetParam();
  const Loaded loaded = Detect(c.ultrasnd, c.blaster);
  const SoundSettings& s = loaded.settings;
  EXPECT_EQ(s.device, c.device);
  EXPECT_EQ(s.port, c.port);
  EXPECT_EQ(s.irq, c.irq);
  EXPECT_EQ(s.dma, c.dma);
  EXPECT_EQ(s.frequency, c.frequency);
}

// In ULTRASND the port is the first field, in hexadecimal, and the interrupt the fourth, in
// decimal: "2A0,1,1,7" gives 2 * 256 + 10 * 16 = 672 and interrupt 7. In BLASTER the letter picks
// the field, so the order is free: "T6 P330 A240 H7 I10 D5" gives port 576, interrupt 10 and DMA
// 5. The frequency comes from neither variable: it is 44000 for device 6 and 16000 for devices 5
// and 8.
INSTANTIATE_TEST_SUITE_P(
    Variables, DetectionTest,
    ::testing::Values(
        // Nothing set, or set but empty: no sound on the first serial port.
        DetectionCase{std::nullopt, std::nullopt, 8, 1016, 4, 1, 16000},
        DetectionCase{"", "", 8, 1016, 4, 1, 16000},
        DetectionCase{"240,1,1,11,11", std::nullopt, 6, 576, 11, 1, 44000},
        DetectionCase{std::nullopt, "A220 I5 D1 H5 T6", 5, 544, 5, 1, 16000},
        // The UltraSound wins when both are set.
        DetectionCase{"240,3,3,5,5", "A220 I7 D1 H5 T6", 6, 576, 5, 3, 44000},
        DetectionCase{"", "A240 I10 D3", 5, 576, 10, 3, 16000},
        // Hexadecimal letters in either case.
        DetectionCase{"2A0,1,1,7", std::nullopt, 6, 672, 7, 1, 44000},
        DetectionCase{"2b0,1,1,7", std::nullopt, 6, 688, 7, 1, 44000},
        DetectionCase{std::nullopt, "A2a0 I7 D1", 5, 672, 7, 1, 16000},
        // Missing and empty fields read as 0; a trailing separator changes nothing.
        DetectionCase{"240", std::nullopt, 6, 576, 0, 0, 44000},
        DetectionCase{",,,", std::nullopt, 6, 0, 0, 0, 44000},
        DetectionCase{"240,1,1,11,", std::nullopt, 6, 576, 11, 1, 44000},
        DetectionCase{std::nullopt, "A220 I5 D1 ", 5, 544, 5, 1, 16000},
        DetectionCase{std::nullopt, "A I D", 5, 0, 0, 0, 16000},
        // Other letters are dropped.
        DetectionCase{std::nullopt, "T6 P330 A240 H7 I10 D5", 5, 576, 10, 5, 16000},
        // Letters in either case; runs of blanks and tabs between items.
        DetectionCase{std::nullopt, "a220 i5 d1", 5, 544, 5, 1, 16000},
        DetectionCase{std::nullopt, "A220  I5 D1", 5, 544, 5, 1, 16000},
        DetectionCase{std::nullopt, "A220\tI5\tD1", 5, 544, 5, 1, 16000},
        DetectionCase{std::nullopt, " \t A220 \t\ti5  d3 h5 ", 5, 544, 5, 3, 16000}));

TEST(SoundSettingsTest, NoCardMeansNoSoundWithFrequencyAndDmaDisabled) {
  const Loaded loaded = Detect(std::nullopt, std::nullopt);
  EXPECT_FALSE(loaded.frequencyEnabled());
  EXPECT_FALSE(loaded.dmaEnabled());
  // The status line writes the digit 0 as the letter O and pads the interrupt to two places, hence
  // the two blanks before the 4. Port 1016 is 3F8h.
  EXPECT_EQ(loaded.status(), "NO SOUND,3F8H[COM1],IRQ  4");
}

TEST(SoundSettingsTest, StatusLineOfEachKindOfDevice) {
  Loaded loaded = Detect(std::nullopt, std::nullopt);
  loaded.settings.ApplyChoice(loaded.menu, kSoundCard, 3);
  loaded.settings.UpdateStatusText();
  EXPECT_EQ(loaded.status(), "SOUNDBLASTER PRO STEREO,16OOOHZ,22OH,IRQ  7,DMA CHANNEL  1");
  loaded.settings.ApplyChoice(loaded.menu, kIrq, 10);
  loaded.settings.ApplyChoice(loaded.menu, kFrequency, 8000);
  loaded.settings.UpdateStatusText();
  // The frequency takes five places, so 8000 gets a leading blank and the parts after it keep
  // their positions.
  EXPECT_EQ(loaded.status(), "SOUNDBLASTER PRO STEREO, 8OOOHZ,22OH,IRQ 1O,DMA CHANNEL  1");
  loaded.settings.ApplyChoice(loaded.menu, kSoundCard, 6);
  loaded.settings.UpdateStatusText();
  // Choosing device 6 replaces the interrupt 10 picked above with 11, and the line for this device
  // has no DMA part.
  EXPECT_EQ(loaded.status(), "GRAVIS ULTRASOUND,44OOOHZ,24OH,IRQ 11");
}

TEST(SoundSettingsTest, DeviceChoiceSetsItsValuesEvenWhenAlreadyChosen) {
  Loaded loaded = Detect(std::nullopt, std::nullopt);
  SoundSettings& s = loaded.settings;
  s.ApplyChoice(loaded.menu, kSoundCard, 1);
  EXPECT_TRUE(loaded.frequencyEnabled());
  EXPECT_TRUE(loaded.dmaEnabled());
  s.ApplyChoice(loaded.menu, kFrequency, 22000);
  s.ApplyChoice(loaded.menu, kIrq, 9);
  s.ApplyChoice(loaded.menu, kPortNumber, 640);
  s.ApplyChoice(loaded.menu, kDmaChannel, 6);
  // Choosing device 1 again puts port 640, interrupt 9 and DMA 6 back to 544, 7 and 1. Skipping
  // the work because the device is unchanged would leave the old values in place.
  s.ApplyChoice(loaded.menu, kSoundCard, 1);
  EXPECT_EQ(s.Section().port, 544);
  EXPECT_EQ(s.Section().irq, 7);
  EXPECT_EQ(s.Section().dma, 1);
  EXPECT_EQ(s.Section().frequency, 22000) << "the frequency menu's choice stays";
  // Cursors count from 1, and an interrupt that is in the table sits at its number less one: 7 at
  // entry 6, 4 at entry 3.
  EXPECT_EQ(s.OptionMenuFor(kIrq).cursor, 6);
  EXPECT_EQ(s.OptionMenuFor(kPortNumber).cursor, 3);

  s.ApplyChoice(loaded.menu, kSoundCard, 6);
  EXPECT_EQ(s.Section().port, 576);
  EXPECT_EQ(s.Section().irq, 11);
  EXPECT_EQ(s.Section().dma, 5);
  EXPECT_EQ(s.Section().frequency, 44000);
  EXPECT_EQ(s.OptionMenuFor(kFrequency).cursor, 12);
  EXPECT_FALSE(loaded.frequencyEnabled());
  EXPECT_FALSE(loaded.dmaEnabled());

  s.ApplyChoice(loaded.menu, kSoundCard, 8);
  EXPECT_EQ(s.Section().port, 1016);
  EXPECT_EQ(s.Section().irq, 4);
  EXPECT_EQ(s.OptionMenuFor(kIrq).cursor, 3);
}

TEST(SoundSettingsTest, ChoosingTheDetectedCardAgainRestoresWhatWasDetected) {
  Loaded gus = Detect("240,1,1,11,11", std::nullopt);
  gus.settings.ApplyChoice(gus.menu, kSoundCard, 4);
  EXPECT_EQ(gus.settings.Section().port, 544) << "no BLASTER: the usual Sound Blaster values";
  gus.settings.ApplyChoice(gus.menu, kSoundCard, 6);
  EXPECT_EQ(gus.settings.Section().port, 576);
  EXPECT_EQ(gus.settings.Section().irq, 11);
  EXPECT_EQ(gus.settings.Section().dma, 1);

  Loaded blaster = Detect(std::nullopt, "A240 I10 D3");
  blaster.settings.ApplyChoice(blaster.menu, kSoundCard, 6);
  EXPECT_EQ(blaster.settings.Section().port, 576);
  EXPECT_EQ(blaster.settings.Section().irq, 11);
  // Detection named device 5, yet device 2 also receives port 576, interrupt 10 and DMA 3: the
  // values from BLASTER serve more than the one device detected.
  blaster.settings.ApplyChoice(blaster.menu, kSoundCard, 2);
  EXPECT_EQ(blaster.settings.Section().port, 576);
  EXPECT_EQ(blaster.settings.Section().irq, 10);
  EXPECT_EQ(blaster.settings.Section().dma, 3);
  EXPECT_EQ(blaster.settings.OptionMenuFor(kIrq).cursor, 9);
}

TEST(SoundSettingsTest, DetectedValueInNoTableLeavesItsMenuWhereItWas) {
  // Port 300h is in no table: the cursor keeps its place and the status line
  // shows an entry of the table rather than anything outside it.
  Loaded loaded = Detect("300,1,1,1", std::nullopt);
  SoundSettings& s = loaded.settings;
  EXPECT_EQ(s.Section().port, 768);
  EXPECT_EQ(s.OptionMenuFor(kPortNumber).cursor, 1);
  // These choices first move the cursors to port entry 3 (544) and interrupt entry 11 (12). Going
  // back to device 6 then brings values that are in no table, and the cursors must stay there
  // rather than return to entry 1.
  s.ApplyChoice(loaded.menu, kSoundCard, 1);
  s.ApplyChoice(loaded.menu, kIrq, 12);
  s.ApplyChoice(loaded.menu, kSoundCard, 6);
  s.UpdateStatusText();
  EXPECT_EQ(s.Section().port, 768);
  EXPECT_EQ(s.Section().irq, 1);
  EXPECT_EQ(s.OptionMenuFor(kPortNumber).cursor, 3);
  EXPECT_EQ(s.OptionMenuFor(kIrq).cursor, 11);
  // The line shows the entries under the cursors, 220h and 12, while Section still hands out the
  // detected 768 and 1.
  EXPECT_EQ(loaded.status(), "GRAVIS ULTRASOUND,44OOOHZ,22OH,IRQ 12");
}

TEST(SoundSettingsTest, FileValueInNoTableIsKeptAndItsMenuStaysPut) {
  Loaded loaded;
  loaded.settings.Take({.device = 2, .irq = 1, .port = 560, .dma = 4, .frequency = 11025});
  loaded.settings.FinishLoad(loaded.menu);
  const SoundSettings& s = loaded.settings;
  const loader::SoundSection kept = s.Section();
  EXPECT_EQ(kept.irq, 1);
  EXPECT_EQ(kept.dma, 4);
  EXPECT_EQ(kept.frequency, 11025);
  // Cursor and tick are separate: the cursor has to rest on a real entry, while the tick goes by
  // value and may match none.
  EXPECT_EQ(s.OptionMenuFor(kIrq).cursor, 1);
  EXPECT_EQ(s.OptionMenuFor(kIrq).tickedValue, 1) << "ticks no entry";
  EXPECT_EQ(s.OptionMenuFor(kDmaChannel).cursor, 1);
  EXPECT_EQ(s.OptionMenuFor(kFrequency).cursor, 5);
  EXPECT_EQ(s.OptionMenuFor(kPortNumber).cursor, 4) << "560 is in the table";
  EXPECT_TRUE(loaded.frequencyEnabled());
}

TEST(SoundSettingsTest, GusFromFilePlaysAt44000AndNoSoundUsesTheSerialPorts) {
  Loaded gus;
  // A file for device 6 has no frequency line, so 16000 is what the reader started from; the
  // device's own 44000 must win over it.
  gus.settings.Take({.device = 6, .irq = 5, .port = 592, .dma = 1, .frequency = 16000});
  gus.settings.FinishLoad(gus.menu);
  EXPECT_EQ(gus.settings.frequency, 44000);
  EXPECT_FALSE(gus.frequencyEnabled());
  EXPECT_EQ(gus.status(), "GRAVIS ULTRASOUND,44OOOHZ,25OH,IRQ  5");

  Loaded silent;
  silent.settings.Take({.device = 8, .irq = 4, .port = 1016, .dma = 1, .frequency = 16000});
  silent.settings.FinishLoad(silent.menu);
  // For device 8 the port menu holds four serial ports in place of the card addresses, so it has
  // to be fetched after the device is known.
  const OptionMenu ports = silent.settings.OptionMenuFor(kPortNumber);
  EXPECT_EQ(ports.entries.size(), 4u);
  EXPECT_EQ(ports.tickedValue, 1016);
  silent.settings.ApplyChoice(silent.menu, kPortNumber, 760);
  silent.settings.UpdateStatusText();
  EXPECT_EQ(silent.status(), "NO SOUND,2F8H[COM2],IRQ  4");
  EXPECT_EQ(silent.settings.OptionMenuFor(kPortNumber).cursor, 2);
}

// The status line and the menu cursor follow the serial port read back.
TEST(SoundSettingsTest, SerialPortReadBackShowsAsItself) {
  struct Case {
    uint16_t port;
    std::string shown;
    uint16_t cursor;
  };
  // The ports are the addresses shown, in decimal: 3E8h is 3 * 256 + 14 * 16 + 8 = 1000. The
  // entries are not sorted by address, so a cursor cannot be worked out from the size of the
  // number.
  for (const Case& c : {Case{1016, "3F8H[COM1]", 1}, Case{760, "2F8H[COM2]", 2},
                        Case{1000, "3E8H[COM3]", 3}, Case{744, "2E8H[COM4]", 4}}) {
    SCOPED_TRACE(c.shown);
    // A fresh Loaded for each port keeps a cursor left by the one before from passing for the
    // right one.
    Loaded silent;
    silent.settings.Take({.device = 8, .irq = 4, .port = c.port, .dma = 1, .frequency = 16000});
    silent.settings.FinishLoad(silent.menu);
    EXPECT_EQ(silent.status(), "NO SOUND," + c.shown + ",IRQ  4");
    EXPECT_EQ(silent.settings.OptionMenuFor(kPortNumber).cursor, c.cursor);
    EXPECT_EQ(silent.settings.Section().port, c.port) << "written back as read";
  }
}

// A device line that names no device is a NO SOUND line: not the default
// device with the file's interrupt and port, which no menu shows rightly.
TEST(SoundSettingsTest, NoDeviceNamedIsNoSoundWithItsOwnPortAndInterrupt) {
  Loaded loaded;
  // Device 0 is what ReadSoundSection gives for a line whose device it cannot tell. The 544 and 5
  // beside it are dropped for device 8's usual 1016 and 4.
  loaded.settings.Take({.device = 0, .irq = 5, .port = 544, .dma = 1, .frequency = 16000});
  loaded.settings.FinishLoad(loaded.menu);
  const loader::SoundSection section = loaded.settings.Section();
  EXPECT_EQ(section.device, 8);
  EXPECT_EQ(section.port, 1016);
  EXPECT_EQ(section.irq, 4);
  EXPECT_FALSE(loaded.frequencyEnabled());
  EXPECT_FALSE(loaded.dmaEnabled());
  EXPECT_EQ(loaded.status(), "NO SOUND,3F8H[COM1],IRQ  4");
}

}  // namespace
}  // namespace kalvero::setup
