/*
 * Plays a script of timed block writes in place of music. Install sets up the resident block and
 * starts the clock; from then on each clock interrupt calls Tick, which moves the music position,
 * applies the events for it and returns the time until the next tick. The position can jump on
 * request, while the clock's own tick count runs on evenly and alone decides the timing.
 */
#include "platform/player/scripted_player.h"

#include <algorithm>

#include "platform/dos.h"
#include "platform/machine.h"

namespace kalvero::player {

ScriptedPlayer::ScriptedPlayer(Machine& pc, PlayerScript script)
    : pc_(pc),
      script_(std::move(script)),
      resident_(pc),
      clock_(pc, script_.irqLine, [this] { return Tick(); }) {
  // TickTime divides by this rate, so it must not be zero.
  script_.ticksPerSecond = std::max(script_.ticksPerSecond, 1);
  for (const ScriptEvent& e : script_.events) byTick_.emplace(e.tick, e);
}

uint16_t ScriptedPlayer::Install() {
  if (resident_.installed()) return 0;
  uint16_t error = resident_.Install(255);
  if (error) return error;
  start_ = pc_.Now();
  position_ = 0;
  // The first clock tick already moves the position to 1, so events at tick 0 have to be written
  // here.
  ApplyEventsAt(0);
  clock_.Start(TickTime(1));
  return 0;
}

void ScriptedPlayer::Remove() {
  // The clock stops first, so that no tick can write into a block already freed.
  clock_.Stop();
  resident_.Remove();
}

// Exact tick times, so a long run never drifts from whole seconds.
VirtualTime ScriptedPlayer::TickTime(uint64_t tick) const {
  // The product is formed in 128 bits so that it cannot overflow before the division.
  return start_ +
         static_cast<VirtualTime>(static_cast<Int128>(tick) * kSecond / script_.ticksPerSecond);
}

VirtualTime ScriptedPlayer::Tick() {
  if (resident_.Get(block::kPositionRequest) == 1) {
    int order = std::max(resident_.Get(block::kPositionArg1) - 1, 0);
    int row = std::max(resident_.Get(block::kPositionArg2) - 1, 0);
    // Arguments 3 and 17 mean order 2, row 16, so (2 * 64 + 16) * 6 = tick 864. An argument of 0
    // is treated like 1.
    position_ = (int64_t{order} * kRowsPerPattern + row) * kTicksPerRow;
    resident_.Set(block::kPositionRequest, 0);
  } else {
    ++position_;
  }
  ApplyEventsAt(position_);
  resident_.CountTick();
  uint64_t done = clock_.ticks();
  return TickTime(done + 1) - TickTime(done);
}

void ScriptedPlayer::ApplyEventsAt(int64_t position) {
  // Events with the same tick come out in script order, so the later entry wins when both write
  // the same place.
  auto [first, last] = byTick_.equal_range(position);
  for (auto it = first; it != last; ++it) {
    const ScriptEvent& e = it->second;
    switch (e.target) {
      case ScriptEvent::Target::kSyncByte:
        resident_.Set(block::kSyncBytes + e.index, static_cast<uint8_t>(e.value));
        break;
      case ScriptEvent::Target::kNoteFlag:
        resident_.Set(block::NoteFlag(e.index), static_cast<uint8_t>(e.value));
        break;
      case ScriptEvent::Target::kChannelValue:
        resident_.Set16(block::ChannelValue(e.index), e.value);
        break;
    }
  }
}

uint16_t RunUnderScriptedPlayer(Machine& pc, PlayerScript script, std::string_view program,
                                std::string_view commandTail) {
  ScriptedPlayer player(pc, std::move(script));
  if (uint16_t error = player.Install()) return error;
  return pc.dos().Exec(program, commandTail);
}

}  // namespace kalvero::player
