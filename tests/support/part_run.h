#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/machine.h"
#include "platform/player/player_script.h"
#include "platform/player/shared_block.h"
#include "platform/program.h"
#include "platform/vga.h"
#include "tests/support/test_program.h"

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
  // Every change of the picture or the latched start, in order, up to
  // PartRunner::kMaxShownPictures; the changes after those are only counted.
  std::vector<ShownPicture> shown;
  uint64_t picturesDropped = 0;
  // The codes the part sent to the player's control entry, in order, up to
  // PartRunner::kMaxControlCodes; the calls after those are only counted.
  std::vector<uint16_t> controlCodes;
  uint64_t controlCodesDropped = 0;
  // MasterVolume when the part ended; the scripted player starts it at 0.
  uint8_t masterVolume = 0;
  // When the part ended, or when the machine was switched off.
  VirtualTime end = 0;
  // The part was still running at the runner's time limit.
  bool poweredOff = false;
};

// Runs one part from `info` in its show directory, under a scripted player
// when `script` is given, recording what the monitor shows.
class PartRunner {
 public:
  static constexpr size_t kMaxShownPictures = 600;
  static constexpr size_t kMaxControlCodes = 1000;

  explicit PartRunner(ProgramInfo info);

  // A part still running `timeLimit` after the start is switched off, and
  // the test fails with "part did not end by ...".
  PartRun Run(std::optional<player::PlayerScript> script);
  // Sets mode 13h through the BIOS at once, as the part before it in the show
  // leaves the screen to the parts that set no mode (the cube, the tunnel and
  // the text pages) and as `kalvero --program` starts them.  Call it before
  // Run, and before any snapshot the test compares with.
  void StartInMode13();
  // Sets sync byte `index` to `value` when the part calls the player's control
  // entry with code 0 for the `call`-th time (counting from 1).
  void SetSyncOnPollingOff(int call, uint8_t index, uint8_t value);

  TempDirs dirs;
  Machine pc;
  VirtualTime timeLimit = 30 * kSecond;

 private:
  void Record(const Frame& frame);
  // Between the part and the player's control entry: records each code and
  // sets the sync byte of SetSyncOnPollingOff.
  FarPtr InterceptControlEntry(player::ResidentInterface& resident);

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
