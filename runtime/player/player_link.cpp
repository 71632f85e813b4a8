/*
 * Talks to a resident music player through INT 2Fh, a far control entry and the bytes of its
 * shared block. PlayerDetect has to succeed first, since it stores the two addresses that the
 * other operations use. Commands go through the control entry, while ticks, sync bytes, volume,
 * position and note flags are read or written directly in the block. The waits compare the tick
 * counter or a sync byte and call Spin on every pass.
 */
#include "runtime/player/player_link.h"

#include <array>

#include "platform/machine.h"

namespace kalvero::runtime {

namespace {
uint8_t LowByte(uint16_t v) {
  return static_cast<uint8_t>(v);
}

// 32-bit sum that wraps.
int32_t AddTicks(int32_t ticks, int32_t delta) {
  // Added as unsigned because signed overflow is undefined in C++.
  return static_cast<int32_t>(static_cast<uint32_t>(ticks) + static_cast<uint32_t>(delta));
}
}  // namespace

bool PlayerLink::PlayerDetect() {
  Registers r;
  r.ax = player::handshake::kRequestAx;
  r.bx = player::handshake::kRequestBx;
  r.cx = player::handshake::kRequestCx;
  r.es = 0;
  r.di = 0;
  pc_.Int(0x2F, r);
  // All three registers must match; a later call that fails turns the other operations off again.
  if (r.ax == player::handshake::kAnswerAx && r.bx == player::handshake::kAnswerBx &&
      r.cx == player::handshake::kAnswerCx) {
    FarPtr answer{r.es, r.di};
    // The pointer to the block lies in the four bytes before the address answered in ES:DI, and
    // the block in turn holds the control entry.
    playerBlock_ = pc_.memory().ReadFarPtr(answer + -4);
    playerEntry_ = pc_.memory().ReadFarPtr(playerBlock_ + player::block::kControlEntry);
    playerPresent_ = true;
  } else {
    playerPresent_ = false;
  }
  return playerPresent_;
}

void PlayerLink::PlayerControl(uint16_t code) {
  if (!playerPresent_) return;
  Registers r;
  std::array<uint16_t, 1> args{code};
  pc_.FarCall(playerEntry_, r, args);
}

int32_t PlayerLink::PlayerTicks() {
  if (!playerPresent_) return 0;
  // The player's interrupt writes the counter: mask so no torn value is seen.
  pc_.Cli();
  auto ticks =
      static_cast<int32_t>(pc_.memory().Read32(playerBlock_ + player::block::kTickCounter));
  // Interrupts are on after this, whatever their state was before the call.
  pc_.Sti();
  return ticks;
}

// Does not test for a player itself, so a caller has to do so before playerBlock_ is used.
void PlayerLink::SetTicksMasked(int32_t value) {
  pc_.Cli();
  pc_.memory().Write32(playerBlock_ + player::block::kTickCounter, static_cast<uint32_t>(value));
  pc_.Sti();
}

void PlayerLink::PlayerSyncStart() {
  if (!playerPresent_) return;
  PlayerControl(player::control::kModuleStart);
  // Cleared after the start so that the 25 ticks count from here; the second clearing lets the
  // caller's timing begin at 0.
  SetTicksMasked(0);
  do {
    PlayerPoll();
    pc_.Spin();
  } while (PlayerTicks() < 25);
  SetTicksMasked(0);
}

void PlayerLink::PlayerWaitHalfTicks(uint16_t n) {
  if (!playerPresent_) return;
  // n = 5 waits 2 ticks; n = 0 or 1 gives the present tick as target, yet the loop still polls
  // once.
  const int32_t target = AddTicks(PlayerTicks(), n >> 1);
  do {
    PlayerPoll();
    pc_.Spin();
  } while (PlayerTicks() < target);
}

void PlayerLink::PlayerRequestPosition(uint16_t first, uint16_t second) {
  if (!playerPresent_) return;
  // Arguments before the flag, so the player never sees the flag with stale ones.
  pc_.memory().Write8(playerBlock_ + player::block::kPositionArg1, LowByte(first));
  pc_.memory().Write8(playerBlock_ + player::block::kPositionArg2, LowByte(second));
  pc_.memory().Write8(playerBlock_ + player::block::kPositionRequest, 1);
}

uint8_t PlayerLink::PlayerGetSync(uint16_t index) {
  if (!playerPresent_) return 0;
  // The index is a byte offset from the start of the block: 0x0103 reads byte 3.
  return pc_.memory().Read8(playerBlock_ + LowByte(index));
}

uint8_t PlayerLink::PlayerWaitSyncWhile(uint16_t index, uint8_t value) {
  // Without this test a wait on value 0 would never end, since the read would go on giving 0.
  if (!playerPresent_) return 0;
  uint8_t now = PlayerGetSync(index);
  while (now == value) {
    pc_.Spin();
    now = PlayerGetSync(index);
  }
  return now;
}

void PlayerLink::PlayerSetSync(uint16_t index, uint16_t value) {
  if (!playerPresent_) return;
  pc_.memory().Write8(playerBlock_ + LowByte(index), LowByte(value));
}

void PlayerLink::PlayerSetVolume(uint16_t value) {
  if (!playerPresent_) return;
  pc_.memory().Write8(playerBlock_ + player::block::kMasterVolume, LowByte(value));
}

bool PlayerLink::PlayerTakeNoteFlag(uint16_t channel) {
  if (!playerPresent_) return false;
  const FarPtr flag = playerBlock_ + player::block::NoteFlag(LowByte(channel));
  if (pc_.memory().Read8(flag) == 0) return false;
  // Clearing the flag makes each note it signals count once: the next call gives false until the
  // player sets it again.
  pc_.memory().Write8(flag, 0);
  return true;
}

void PlayerLink::PlayerFadeOut() {
  // Without a player the closing wait below could never end.
  if (!playerPresent_) return;
  // Signed, because the last step goes from 1 to -1; an unsigned value would wrap and keep the
  // loop going. The volume last written is 1, not 0.
  int16_t volume = 255;
  while (volume > 0) {
    PlayerSetVolume(static_cast<uint16_t>(volume));
    volume = static_cast<int16_t>(volume - 2);
    // Two half ticks, so one tick per volume step.
    PlayerWaitHalfTicks(2);
  }
  const int32_t end = AddTicks(PlayerTicks(), 50);
  while (PlayerTicks() < end) pc_.Spin();
}

}  // namespace kalvero::runtime
