#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/study/study_memory.h"
#include "host/study/study_panel.h"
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

// Between two flips the next picture is drawn in the page not shown, where
// only the memory view can see it.  The part flips only once that drawing is
// done, so the hidden page a moment before the monitor takes it up is the
// picture the monitor then shows, which the tunnel's own tests hold to its
// reference drawing.
TEST_F(StudyTest, MemoryViewShowsTheHiddenPageTheMonitorShowsNext) {
  Machine& pc = runner_.pc;
  constexpr VirtualTime kSampleEvery = kMillisecond;
  std::vector<uint8_t> hiddenNow;  // the page not shown, at the latest sample
  int samples = 0;
  std::optional<uint16_t> last;  // the start of the picture on the monitor
  std::function<void(VirtualTime)> sample = [&](VirtualTime now) {
    const Vga& vga = pc.vga();
    // Hidden from the monitor: the start address latches a little before the
    // picture that uses it begins.
    const uint16_t hidden = last.value_or(vga.latchedStart()) == parts::tunnel::kFirstPage
                                ? parts::tunnel::kSecondPage
                                : parts::tunnel::kFirstPage;
    hiddenNow = PageIn(MemoryPicture(vga), hidden);
    ++samples;
    pc.events().Schedule(now + kSampleEvery, sample);
  };
  pc.events().Schedule(kSampleEvery, [&](VirtualTime now) { sample(now); });
  int flips = 0, differing = 0;
  pc.AddFrameListener([&](const Frame& frame) {
    const uint16_t start = pc.vga().latchedStart();
    if (last && start != *last && !hiddenNow.empty()) {
      ++flips;
      if (hiddenNow != frame.pixels) ++differing;
    }
    last = start;
  });
  testing::PartRun run =
      runner_.Run(testing::EndAtSync(parts::tunnel::kEndSync, 2 * kTicksPerSecond));
  ASSERT_EQ(run.outcome.exitCode, 0);
  EXPECT_GT(flips, 30);
  EXPECT_GT(samples, 1000);
  EXPECT_EQ(differing, 0) << "of " << flips << " flips";
}

}  // namespace
}  // namespace kalvero::host
