#pragma once
#include <cstdint>
#include <map>
#include <string_view>

#include "platform/clock.h"
#include "platform/player/player_script.h"
#include "platform/player/shared_block.h"
#include "platform/player/tick_clock.h"

namespace kalvero {
class Machine;
}

namespace kalvero::player {

// A stand-in for the resident player without music, for running effect parts
// on their own: the same handshake, block and control entry, a plain tick
// clock (TickCounter += 1 per tick) and block writes at the script's ticks.
//
// Its music position counts ticks from Install.  A position request jumps it to
// where order PositionArg1 - 1, row PositionArg2 - 1 starts in a module of
// 64-row patterns at speed 6, so a part that restarts the music sees the
// script's points again from there, as it would with a module.
//
//   ScriptedPlayer player(pc, script);
//   player.Install();
//   pc.dos().Exec("KALVERO.004", "");
//   player.Remove();
class ScriptedPlayer {
 public:
  static constexpr int kRowsPerPattern = 64;
  static constexpr int kTicksPerRow = 6;

  ScriptedPlayer(Machine& pc, PlayerScript script);
  ~ScriptedPlayer() { Remove(); }
  ScriptedPlayer(const ScriptedPlayer&) = delete;
  ScriptedPlayer& operator=(const ScriptedPlayer&) = delete;

  // Returns the DOS error of the block's allocation, 0 when installed.
  uint16_t Install();
  void Remove();

  ResidentInterface& resident() { return resident_; }
  const ResidentInterface& resident() const { return resident_; }
  // Ticks since Install, and the music position in ticks.
  uint64_t ticks() const { return clock_.ticks(); }
  int64_t position() const { return position_; }

 private:
  VirtualTime Tick();
  VirtualTime TickTime(uint64_t tick) const;
  void ApplyEventsAt(int64_t position);

  Machine& pc_;
  PlayerScript script_;
  std::multimap<int64_t, ScriptEvent> byTick_;
  ResidentInterface resident_;
  TickClock clock_;
  VirtualTime start_ = 0;
  int64_t position_ = 0;
};

// Runs one program of the show directory under a scripted player, the way the
// host runs a single part; returns the DOS error of the start (or of the
// player's installation).
uint16_t RunUnderScriptedPlayer(Machine& pc, PlayerScript script, std::string_view program,
                                std::string_view commandTail = "");

}  // namespace kalvero::player
