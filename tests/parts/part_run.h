#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/machine.h"
#include "platform/player/player_script.h"
#include "platform/program.h"
#include "platform/vga.h"
#include "tests/runtime/player/test_program.h"

namespace kalvero::testing {

inline constexpr int kTicksPerSecond = player::PlayerScript::kDefaultTicksPerSecond;
inline constexpr VirtualTime kMonitorFrame = Vga::FrameStart(1);

// Sync byte `index` is already set when the part starts, as music before it
// may have left it: the part clears it and runs until the player sets it
// again at `tick`.
player::PlayerScript EndAtSync(uint16_t index, int64_t tick);

// A picture the monitor showed from `time` on, with the start address it was
// scanned out with.
struct ShownPicture {
  VirtualTime time = 0;
  uint16_t latchedStart = 0;
  int width = 0;
  std::vector<uint8_t> pixels;
  std::array<uint8_t, 768> dac{};
};

struct PartRun {
  ProgramOutcome outcome;
  // Every change of the picture or the latched start, in order.
  std::vector<ShownPicture> shown;
  // When the part ended.
  VirtualTime end = 0;
};

// Runs one part from `info` in its show directory, under a scripted player
// when `script` is given, recording what the monitor shows.
class PartRunner {
 public:
  explicit PartRunner(ProgramInfo info);

  PartRun Run(std::optional<player::PlayerScript> script);
  // Sets sync byte `index` to `value` when the part calls the player's control
  // entry with code 0 for the `call`-th time (counting from 1).
  void SetSyncOnPollingOff(int call, uint8_t index, uint8_t value);

  TempDirs dirs;
  Machine pc;

 private:
  void Record(const Frame& frame);

  ProgramInfo info_;
  ProgramRegistry registry_;
  PartRun* recording_ = nullptr;
  struct SyncOnPollingOff {
    int call;
    uint8_t index, value;
  };
  std::optional<SyncOnPollingOff> syncOnPollingOff_;
  int pollingOffCalls_ = 0;
};

// Everything a part must leave alone when it ends at once: the vectors, the
// video mode, the DAC, the four planes and the CRTC.
struct MachineSnapshot {
  std::array<uint8_t, 1024> vectors{};
  uint8_t mode = 0;
  std::array<uint8_t, 768> dac{};
  std::vector<uint8_t> planes;
  std::array<uint8_t, 25> crtc{};
  bool operator==(const MachineSnapshot&) const = default;
};
MachineSnapshot TakeSnapshot(Machine& pc);

// Pictures of the run's mode 13h screen, each shown for its time.
std::vector<const ShownPicture*> GraphicsPictures(const PartRun& run);

}  // namespace kalvero::testing
