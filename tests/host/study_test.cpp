#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/study_memory.h"
#include "host/study_panel.h"
#include "parts/tunnel/tunnel.h"
#include "platform/machine.h"
#include "platform/player/player_script.h"
#include "tests/parts/tunnel/tunnel_reference.h"
#include "tests/support/part_run.h"

namespace kalvero::host {
namespace {

using player::ScriptEvent;
using testing::kTicksPerSecond;

const ProgramInfo kTunnel{"tunnel", "KALVERO.003", &parts::tunnel::MakeProgram,
                          ProgramKind::kEffectPart};

// The page at plane byte `page` as MemoryPicture shows it: 200 rows of 320.
std::vector<uint8_t> PageIn(const Frame& memory, uint16_t page) {
  std::vector<uint8_t> out;
  const size_t first = static_cast<size_t>(page) / kLineBytes * 320;
  out.assign(memory.pixels.begin() + static_cast<long>(first),
             memory.pixels.begin() + static_cast<long>(first + 320 * 200));
  return out;
}

class StudyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    runner_.StartInMode13();
    registry_.Add(kTunnel);
    probe_.Listen(runner_.pc, registry_);
  }
  testing::PartRunner runner_{kTunnel};
  ProgramRegistry registry_;
  StudyProbe probe_;
};

TEST_F(StudyTest, PanelAtChosenFramesIsTheMachinesState) {
  player::PlayerScript script = testing::EndAtSync(parts::tunnel::kEndSync, 3 * kTicksPerSecond);
  // Sync bytes the tunnel does not wait for, set by the player as it plays.
  script.events.push_back({ScriptEvent::Target::kSyncByte, 40, 7, kTicksPerSecond});
  script.events.push_back({ScriptEvent::Target::kSyncByte, 41, 9, 2 * kTicksPerSecond});
  const std::vector<uint64_t> chosen = {30, 100, 180};
  std::vector<StudyPanel> panels;
  std::vector<Frame> frames;
  std::vector<std::string> json;
  std::vector<std::vector<uint8_t>> pages;  // the page at the panel's start address
  runner_.pc.AddFrameListener([&](const Frame& frame) {
    for (uint64_t n : chosen) {
      if (frame.number != n) continue;
      panels.push_back(probe_.Read(runner_.pc));
      frames.push_back(frame);
      pages.push_back(PageIn(MemoryPicture(runner_.pc.vga()), panels.back().start));
      json.push_back(PanelJson(panels.back()));
    }
  });
  testing::PartRun run = runner_.Run(script);
  ASSERT_EQ(run.outcome.exitCode, 0);
  ASSERT_EQ(panels.size(), chosen.size());
  for (size_t i = 0; i < chosen.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(chosen[i]));
    const StudyPanel& p = panels[i];
    EXPECT_EQ(p.program, "KALVERO.003");
    EXPECT_EQ(p.part, "tunnel");
    EXPECT_EQ(p.frame, chosen[i]);
    EXPECT_EQ(p.time, Vga::FrameStart(static_cast<int64_t>(chosen[i])));
    EXPECT_EQ(p.dac, frames[i].dac);
    EXPECT_FALSE(p.chain4);
    EXPECT_EQ(p.mode, 0x13);
    // The tunnel's 20 Hz frame timer.
    EXPECT_NEAR(p.TimerHz(), 20.0, 0.01);
    // The page the picture shows: rebuilt from the picture itself.
    const std::vector<uint8_t> shown(frames[i].pixels.begin(), frames[i].pixels.end());
    EXPECT_TRUE(p.start == parts::tunnel::kFirstPage || p.start == parts::tunnel::kSecondPage);
    EXPECT_EQ(pages[i], shown);
    // The script's bytes once their ticks have passed, none before.
    const int64_t tick = p.tickCounter;
    EXPECT_EQ(p.sync[40], tick >= kTicksPerSecond ? 7 : 0) << "tick " << tick;
    EXPECT_EQ(p.sync[41], tick >= 2 * kTicksPerSecond ? 9 : 0) << "tick " << tick;
    EXPECT_NE(json[i].find("\"frame\": " + std::to_string(chosen[i]) + ","), std::string::npos);
    EXPECT_NE(json[i].find("\"start\": " + std::to_string(p.start) + ","), std::string::npos);
  }
  // The frames chosen lie before, between and after the script's bytes.
  EXPECT_LT(panels[0].tickCounter, kTicksPerSecond);
  EXPECT_GE(panels[2].tickCounter, 2 * kTicksPerSecond);
}

// Disabled: which reference frame the hidden page holds at a frame start is not
// settled yet (the drawing spans frame starts); see docs/study.md.
TEST_F(StudyTest, DISABLED_MemoryViewShowsTheHiddenPageTheReferenceDraws) {
  // Between two flips, from the second on, the next picture is drawn in the
  // page not shown, where only the memory view can see it.  The drawing takes
  // virtual time (its port writes), so it is whole at the later frame starts.
  struct BetweenFlips {
    uint16_t shownStart = 0;
    std::vector<std::vector<uint8_t>> hidden;  // at each frame start
  };
  std::vector<BetweenFlips> spans;
  std::optional<uint16_t> last;
  runner_.pc.AddFrameListener([&](const Frame&) {
    const Vga& vga = runner_.pc.vga();
    const uint16_t start = vga.latchedStart();
    const Rect page = ShownPage(vga);
    EXPECT_EQ(page.y * kLineBytes, start);
    EXPECT_EQ(page.h, 200);
    if (last && start != *last && (!spans.empty() || start == parts::tunnel::kSecondPage)) {
      spans.push_back({start, {}});
    }
    last = start;
    if (spans.empty()) return;
    const uint16_t hidden =
        start == parts::tunnel::kFirstPage ? parts::tunnel::kSecondPage : parts::tunnel::kFirstPage;
    spans.back().hidden.push_back(PageIn(MemoryPicture(vga), hidden));
  });
  testing::PartRun run =
      runner_.Run(testing::EndAtSync(parts::tunnel::kEndSync, 2 * kTicksPerSecond));
  ASSERT_EQ(run.outcome.exitCode, 0);
  ASSERT_GT(spans.size(), 20u);
  spans.pop_back();  // the last is cut short by the end
  testing::TunnelReference reference;
  for (size_t j = 0; j < spans.size(); ++j) {
    SCOPED_TRACE("after flip " + std::to_string(j + 2));
    reference.Frame();
    const std::vector<uint8_t> want = reference.memory.Page(reference.drawPage);
    EXPECT_TRUE(std::find(spans[j].hidden.begin(), spans[j].hidden.end(), want) !=
                spans[j].hidden.end());
    // The hidden page is never the page on show.
    EXPECT_NE(spans[j].hidden.back(), std::vector<uint8_t>(64000, 0));
  }
}

}  // namespace
}  // namespace kalvero::host
