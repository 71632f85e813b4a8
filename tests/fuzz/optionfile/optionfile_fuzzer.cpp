// Feeds the player's option file reader arbitrary files: it must either give
// options that are all in range, or an error, never both or neither.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/player/option_file.h"

using kalvero::player::PlayerOptions;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto read = kalvero::player::ReadOptionFile(text);
  if (read.options.has_value() == !read.error.empty()) __builtin_trap();
  if (!read.options) return 0;
  const PlayerOptions& o = *read.options;
  if (o.irq < 2 || o.irq > 15) __builtin_trap();
  if (o.rate < PlayerOptions::kMinRate || o.rate > PlayerOptions::kMaxRate) __builtin_trap();
  if (o.entries.empty()) __builtin_trap();
  for (const auto& entry : o.entries) {
    if (!entry.module && entry.program.empty()) __builtin_trap();
    if (entry.module && entry.module->file.empty()) __builtin_trap();
  }
  return 0;
}
