#pragma once
#include <cstdint>
#include <memory>

#include "platform/clock.h"
#include "platform/player/module_player.h"
#include "platform/player/shared_block.h"
#include "platform/player/tick_clock.h"

namespace kalvero {
class Machine;
}

namespace kalvero::player {

// The resident side of KALVERO.DVT: the shared block and handshake, the tick
// clock on the card's line, and the module playing on it.  Each tick takes the
// position request, plays one module tick at MasterVolume, sets the row's sync
// bytes, the note flags and channel values, hands the sound to the machine's
// card and counts TickCounter.  The tick lasts exactly as long as its sound.
class MusicPlayer {
 public:
  struct Settings {
    int irq = 7;
    int rate = 44000;
    int outputChannels = 2;  // 0: no sound out, ticks all the same
    uint8_t volume = 255;
  };
  // Ticks without a module keep this rate.
  static constexpr int kIdleTicksPerSecond = 50;
  static constexpr int kNoteValueStep = 50;

  MusicPlayer(Machine& pc, Settings settings);
  ~MusicPlayer() { Remove(); }
  MusicPlayer(const MusicPlayer&) = delete;
  MusicPlayer& operator=(const MusicPlayer&) = delete;

  // Returns the DOS error of the block's allocation, 0 when installed.
  uint16_t Install();
  void Remove();

  // Null: no music, the ticks go on silent.
  void Play(std::unique_ptr<ModulePlayer> module);
  bool playing() const { return module_ != nullptr; }
  const ModulePlayer* module() const { return module_.get(); }
  // The player installed on `pc`, if any: lets tools look on while it runs.
  static const MusicPlayer* InstalledOn(const Machine& pc);

  ResidentInterface& resident() { return resident_; }
  const Settings& settings() const { return settings_; }
  uint64_t ticks() const { return clock_.ticks(); }

 private:
  VirtualTime Tick();

  Machine& pc_;
  Settings settings_;
  ResidentInterface resident_;
  TickClock clock_;
  std::unique_ptr<ModulePlayer> module_;
  std::vector<int16_t> silence_;
  VirtualTime start_ = 0;
  int64_t frames_ = 0;  // sound frames since Install
};

}  // namespace kalvero::player
