#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace kalvero::host {

// A key of the PC keyboard by its set 1 make code; grey keys come with E0h.
struct PcKey {
  uint8_t scanCode = 0;
  bool extended = false;

  friend bool operator==(const PcKey&, const PcKey&) = default;
};

std::vector<uint8_t> MakeBytes(PcKey key);
std::vector<uint8_t> BreakBytes(PcKey key);

// Names as in scripts: "Escape", "Enter", "Up", "A", "7", "F1", "Space" ...
// (case-insensitive).
std::optional<PcKey> FindKeyByName(std::string_view name);

struct ScriptedKey {
  PcKey key;
  VirtualTime time = 0;
};

struct KeyScriptResult {
  std::vector<ScriptedKey> keys;
  std::string error;  // empty when the script was read
};

// "Enter@3,Down@4.5,Escape@10": KEY@T with T in virtual seconds.
KeyScriptResult ParseKeyScript(std::string_view text);

// A scripted press is a tap: the break follows the make after this long.
inline constexpr VirtualTime kScriptedKeyHold = 100 * kMillisecond;

}  // namespace kalvero::host
