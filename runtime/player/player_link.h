#pragma once
#include <cstdint>

#include "platform/farptr.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {

// The resident player's shared block, byte offsets.
namespace player_block {
constexpr uint16_t kSyncBytes = 0;  // 0..254
constexpr uint16_t kNoteFlags = 255;  // + channel 1..4
constexpr uint16_t kControlEntry = 289;
constexpr uint16_t kTickCounter = 293;
constexpr uint16_t kChannelValues = 297;  // + 4 * channel
constexpr uint16_t kPositionRequest = 515;
constexpr uint16_t kPositionArg1 = 516;
constexpr uint16_t kPositionArg2 = 517;
constexpr uint16_t kMasterVolume = 518;
}  // namespace player_block

// INT 2Fh handshake with the resident player.
namespace player_handshake {
constexpr uint16_t kRequestAx = 0x5654, kRequestBx = 0x5472, kRequestCx = 0x6163;
constexpr uint16_t kAnswerAx = 0x0000, kAnswerBx = 0x3F17, kAnswerCx = 0x1343;
}  // namespace player_handshake

// Finds the resident music player and talks to it through its shared block and
// control entry.  Nothing fails loudly: without a player every operation does
// nothing and every read gives 0, so the part alone decides to end.
//
// Byte-sized arguments come as 16-bit values of which only the low byte counts
// (PlayerSetVolume(0xFFFF) writes 255).
class PlayerLink {
 public:
  // Control codes of the player's entry.
  static constexpr uint16_t kPollingOff = 0;
  static constexpr uint16_t kPollingOn = 1;
  static constexpr uint16_t kPoll = 2;
  static constexpr uint16_t kModuleStart = 3;

  explicit PlayerLink(Machine& pc) : pc_(pc) {}

  bool PlayerDetect();
  void PlayerControl(uint16_t code);
  void PlayerPollingOff() { PlayerControl(kPollingOff); }
  void PlayerPollingOn() { PlayerControl(kPollingOn); }
  void PlayerPoll() { PlayerControl(kPoll); }
  // Starts the module and returns with it 25 ticks under way and TickCounter at 0.
  void PlayerSyncStart();
  int32_t PlayerTicks();
  // Waits n div 2 ticks, polling on every pass.
  void PlayerWaitHalfTicks(uint16_t n);
  void PlayerRequestPosition(uint16_t first, uint16_t second);
  uint8_t PlayerGetSync(uint16_t index);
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
