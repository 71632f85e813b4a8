#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvero::player {

// One write into the shared block at a point of the (pretend) music.
struct ScriptEvent {
  enum class Target : uint8_t { kSyncByte, kNoteFlag, kChannelValue };
  Target target = Target::kSyncByte;
  uint16_t index = 0;  // sync byte 0..254, or channel 1..4
  uint16_t value = 0;
  int64_t tick = 0;  // ticks from the start of the music

  friend bool operator==(const ScriptEvent&, const ScriptEvent&) = default;
};

// What the scripted player plays instead of music.
struct PlayerScript {
  static constexpr int kDefaultTicksPerSecond = 50;
  static constexpr int kDefaultIrqLine = 7;

  std::vector<ScriptEvent> events;
  int ticksPerSecond = kDefaultTicksPerSecond;
  int irqLine = kDefaultIrqLine;
};

struct ScriptParseResult {
  std::optional<std::vector<ScriptEvent>> events;
  std::string error;  // set when events is empty
};

// Reads a list like "3=1@20,5=2@31.5,n1@2,c2=1200@4,0=4@1000t":
//   I=V@T   sync byte I (0..254) := V (0..255)
//   nC@T    note flag of channel C (1..4) := 1  (nC=V@T for another value)
//   cC=V@T  ChannelValues of channel C := V (0..65535)
// T is in seconds of virtual time (decimal fraction allowed), rounded to the
// nearest tick, or a whole number of ticks with a "t" suffix.
ScriptParseResult ParsePlayerScript(std::string_view text,
                                    int ticksPerSecond = PlayerScript::kDefaultTicksPerSecond);

}  // namespace kalvero::player
