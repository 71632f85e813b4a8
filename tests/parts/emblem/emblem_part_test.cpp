#include "parts/emblem/emblem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "parts/emblem/emblem_scene.h"
#include "platform/dos.h"
#include "platform/pit.h"
#include "platform/player/shared_block.h"
#include "platform/vga.h"
#include "tests/parts/emblem/emblem_fixture.h"
#include "tests/parts/part_run.h"

namespace kalvero::parts::emblem {
namespace {

using player::ScriptEvent;
using testing::kMonitorFrame;
using testing::kTicksPerSecond;
using testing::PartRun;
using testing::PartRunner;
using testing::ShownPicture;

// Sync byte 5 is left at 2 by the music before; the part clears it, and the
// player sets it to 1 and then 2 at the given ticks.
player::PlayerScript TwoScenes(int64_t first, int64_t second) {
  player::PlayerScript script;
  script.events.push_back({ScriptEvent::Target::kSyncByte, kEmblemSync, 2, 0});
  script.events.push_back({ScriptEvent::Target::kSyncByte, kEmblemSync, 1, first});
  script.events.push_back({ScriptEvent::Target::kSyncByte, kEmblemSync, 2, second});
  return script;
}

class EmblemPartTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::WriteEmblemContainer(runner_.dirs.show()); }
  PartRunner runner_{{"emblem", "KALVERO.005", &MakeProgram}};
};

TEST_F(EmblemPartTest, Probe) {
  PartRun run = runner_.Run(TwoScenes(50, 150));
  VirtualTime last = 0;
  const ShownPicture* prev = nullptr;
  for (const ShownPicture* p : testing::GraphicsPictures(run)) {
    std::cout << p->time / kMillisecond << " +" << (p->time - last) * 100 / kMonitorFrame << " "
              << p->latchedStart;
    if (prev && prev->latchedStart == p->latchedStart) {
      int n = 0, minY = 999, maxY = -1;
      for (size_t i = 0; i < p->pixels.size(); ++i) if (p->pixels[i] != prev->pixels[i]) { ++n; minY = std::min<int>(minY, int(i / 320)); maxY = std::max<int>(maxY, int(i/320)); }
      std::cout << " diff " << n << " rows " << minY << ".." << maxY;
    }
    std::cout << "\n";
    last = p->time;
    prev = p;
  }
  std::cout << "end " << run.end / kMillisecond << " dropped " << run.picturesDropped << "\n";
}

}  // namespace
}  // namespace kalvero::parts::emblem
