#pragma once
#include <cstdint>

#include "platform/farptr.h"
// The block layout, handshake and control codes both sides of the contract use.
#include "platform/player/shared_block.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {

// Finds the resident music player and talks to it through its shared block and
// control entry.  Nothing fails loudly: without a player every operation does
// nothing and every read gives 0, so the part alone decides to end.
//
// Byte-sized arguments come as 16-bit values of which only the low byte counts
// (PlayerSetVolume(0xFFFF) writes 255).
//
// Waiting for the player: the tick counter, the sync bytes and the note flags
// change only in the player's interrupt, and a program's own code takes no
// virtual time, so a loop that does nothing but read them never sees them
// change.  Every pass of such a loop calls Machine::Spin(), which lets the
// interrupts in:
//
//   while (link.PlayerGetSync(1) == 0) pc.Spin();
//
// A loop whose body is only the read and Spin() idles: from its second pass on
// the clock jumps straight to the next event (a player tick, a timer tick, a
// frame), so a wait of minutes costs a few passes per frame.  Reads of the
// tick counter may sit in such a loop too (CLI and STI are no I/O).  Without a
// player a read gives 0 for ever: test PlayerPresent, or use
// PlayerWaitSyncWhile, which does both.
class PlayerLink {
 public:
  explicit PlayerLink(Machine& pc) : pc_(pc) {}

  bool PlayerDetect();
  void PlayerControl(uint16_t code);
  void PlayerPollingOff() { PlayerControl(player::control::kPollingOff); }
  void PlayerPollingOn() { PlayerControl(player::control::kPollingOn); }
  void PlayerPoll() { PlayerControl(player::control::kPoll); }
  // Starts the module and returns with it 25 ticks under way and TickCounter at 0.
  void PlayerSyncStart();
  int32_t PlayerTicks();
  // Waits n div 2 ticks, polling on every pass.
  void PlayerWaitHalfTicks(uint16_t n);
  void PlayerRequestPosition(uint16_t first, uint16_t second);
  uint8_t PlayerGetSync(uint16_t index);
  // Waits while sync byte `index` holds `value`, idling as above, and returns
  // the value that ended the wait; at once (with 0) when no player is present.
  uint8_t PlayerWaitSyncWhile(uint16_t index, uint8_t value);
  void PlayerSetSync(uint16_t index, uint16_t value);
  void PlayerSetVolume(uint16_t value);
  bool PlayerTakeNoteFlag(uint16_t channel);
  // The fade at the end of a part after which a new module starts: volume
  // 255, 253, ..., 1 one tick apart, then 50 ticks before the part goes on.
  void PlayerFadeOut();

  bool PlayerPresent() const { return playerPresent_; }
  FarPtr PlayerBlock() const { return playerBlock_; }
  FarPtr PlayerEntry() const { return playerEntry_; }

 private:
  void SetTicksMasked(int32_t value);

  Machine& pc_;
  bool playerPresent_ = false;
  FarPtr playerBlock_{};
  FarPtr playerEntry_{};
};

}  // namespace kalvero::runtime
