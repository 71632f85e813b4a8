// The BIOS video services against the registers they set, and the one line
// each setting the model leaves out gets from the machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/bios.h"
#include "platform/machine.h"

namespace kalvero {
namespace {

// Runs one machine per test and collects the lines it reports, so a test can compare what an INT
// 10h call returns, what the registers hold and what was said about it.
class BiosVideo : public ::testing::Test {
 protected:
  BiosVideo() {
    pc.SetDiagnosticSink([this](const std::string& line) { diagnostics.push_back(line); });
  }
  // AH picks the service and AL its parameter, so Video(0x0013) sets mode 13h. The returned
  // registers are as the interrupt left them, which is how the query calls give their answers.
  Registers Video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    pc.Int(0x10, r);
    return r;
  }
  // Reads through the index and data port pair, so it leaves the CRTC index changed.
  uint8_t Crtc(uint8_t index) {
    pc.Out(0x3D4, index);
    return pc.In(0x3D5);
  }

  Machine pc;
  std::vector<std::string> diagnostics;
};

TEST_F(BiosVideo, ModeSetRecordsTheModeItSet) {
  const struct {
    uint8_t asked, set, columns;
    bool reported;
  } cases[] = {
      {0x13, 0x13, 40, false}, {0x03, 0x03, 80, false},
      {0x93, 0x13, 40, false},  // bit 7: keep memory
      {0x12, 0x03, 80, true},  {0x07, 0x03, 80, true},
      {0x0D, 0x03, 80, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.asked});
    diagnostics.clear();
    Video(c.asked);
    // Service 0Fh hands back the mode in AL and the column count in AH.
    const Registers r = Video(0x0F00);
    EXPECT_EQ(r.al(), c.set);
    EXPECT_EQ(r.ah(), c.columns);
    EXPECT_EQ(pc.vga().mode(), c.set);
    ASSERT_EQ(diagnostics.size(), c.reported ? 1u : 0u);
    if (c.reported) {
      char mode[8];
      std::snprintf(mode, sizeof mode, "%02Xh", c.asked);
      EXPECT_NE(diagnostics[0].find(mode), std::string::npos) << diagnostics[0];
    }
  }
  diagnostics.clear();
  // Mode 12h was already reported in the loop on this same machine, so a second line here would be
  // a repeat.
  Video(0x0012);
  EXPECT_TRUE(diagnostics.empty()) << "once per run";
}

TEST_F(BiosVideo, CursorCallsSetTheCrtcCursor) {
  Video(0x0003);
  EXPECT_EQ(Video(0x0300).cx, 0x0D0E) << "mode 03h: lines 13 to 14";
  Video(0x0200, 0x0000, 0, 0x0C22);  // row 12, column 34
  // Cell 12 * 80 + 34 = 994 is 03E2h: register 0Eh holds 03h and 0Fh holds E2h.
  EXPECT_EQ(Crtc(0x0E) << 8 | Crtc(0x0F), 12 * 80 + 34);
  Video(0x0100, 0, 0x0007);  // lines 0 to 7
  EXPECT_EQ(Crtc(0x0A), 0x00);
  EXPECT_EQ(Crtc(0x0B), 0x07);
  const Registers r = Video(0x0300);
  EXPECT_EQ(r.cx, 0x0007);
  EXPECT_EQ(r.dx, 0x0C22);
  Video(0x0200, 0x0100, 0, 0x0101);  // page 1 is not shown: the hardware cursor stays
  EXPECT_EQ(Crtc(0x0E) << 8 | Crtc(0x0F), 12 * 80 + 34);
  // BH = 1 asks for page 1, whose position is kept although the CRTC cursor did not move.
  EXPECT_EQ(Video(0x0300, 0x0100).dx, 0x0101);
  Video(0x0003);
  EXPECT_EQ(Crtc(0x0E) << 8 | Crtc(0x0F), 0) << "a mode set puts it home";
  EXPECT_TRUE(diagnostics.empty());
}

TEST_F(BiosVideo, TimerAndSpeakerSettingsTheModelLeavesOutAreReportedOnce) {
  const struct {
    uint16_t port;
    uint8_t value;
    const char* says;  // empty: modelled, no line
  } cases[] = {
      {0x43, 0x36, ""},  // channel 0, mode 3
      {0x43, 0x34, ""},  // channel 0, mode 2
      {0x43, 0x3E, ""},  // channel 0, mode 7 (= 3)
      {0x43, 0x00, ""},  // counter latch
      {0x43, 0xB6, "43h = B6h (channels 1 and 2)"},
      {0x42, 0x10, ""},  // the same, already reported
      {0x43, 0x30, "43h = 30h (modes 0, 1, 4 and 5)"},
      {0x43, 0x32, ""},  // mode 1: already reported
      {0x43, 0x37, "43h = 37h (BCD counting)"},
      {0x43, 0xC2, "43h = C2h (the read-back command)"},
      {0x61, 0x03, "61h = 03h"},
      {0x61, 0x01, ""},
  };
  // The rows share one machine and must keep their order: 32h is silent only because 30h reported
  // its group earlier. The list is emptied before each write so a line belongs to its own row.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.port << " " << int{c.value});
    diagnostics.clear();
    pc.Out(c.port, c.value);
    if (*c.says == 0) {
      EXPECT_TRUE(diagnostics.empty()) << diagnostics.front();
    } else {
      ASSERT_EQ(diagnostics.size(), 1u);
      EXPECT_NE(diagnostics[0].find(c.says), std::string::npos) << diagnostics[0];
    }
  }
}

}  // namespace
}  // namespace kalvero
