// Reads arbitrary command-line scripts: --keys, --sync and the times of
// --until, --screenshot and --clock.  Each gives a result or an error, never
// both; times are never negative, a time of day is within the day, and keys
// and sync events come in the times they were given.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/text/time_text.h"
#include "host/window/pc_keys.h"
#include "platform/player/player_script.h"

using namespace kalvero;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  switch (data[0] % 4) {
    case 0: {
      const host::KeyScriptResult keys = host::ParseKeyScript(text);
      if (keys.error.empty() == false && !keys.keys.empty()) __builtin_trap();
      for (const auto& key : keys.keys) {
        if (key.time < 0) __builtin_trap();
      }
      break;
    }
    case 1: {
      const player::ScriptParseResult sync = player::ParsePlayerScript(text);
      if (sync.events.has_value() == !sync.error.empty()) __builtin_trap();
      break;
    }
    case 2: {
      const auto seconds = host::ParseSeconds(text);
      if (seconds && *seconds < 0) __builtin_trap();
      break;
    }
    default: {
      const auto time = host::ParseTimeOfDay(text);
      if (time && (*time < 0 || *time >= 24LL * 3600 * kSecond)) __builtin_trap();
      break;
    }
  }
  return 0;
}
