// Feeds the player's module reader arbitrary bytes: the header's length must
// cover what it counts, the copy for libxmp must hold no sync command any more,
// and every sync cell taken out must be found again on its row.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/player/module_file.h"

using kalvero::player::ModuleHeader;

namespace {
// A valid four-channel module with one pattern and no samples, for inputs to
// be laid over: random bytes alone seldom reach past the signature.
std::vector<uint8_t> Template() {
  std::vector<uint8_t> m(ModuleHeader::kSize + ModuleHeader::kRows * 4 * 4, 0);
  m[950] = 1;
  m[1080] = 'M';
  m[1081] = '.';
  m[1082] = 'K';
  m[1083] = '.';
  return m;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Odd first byte: the rest goes over the template from its offset 0 on.
  std::vector<uint8_t> bytes;
  if (data[0] & 1) {
    std::vector<uint8_t> base = Template();
    // Exactly sized, so the sanitizer sees any read past the end.
    bytes.resize(std::max(base.size(), size - 1));
    std::copy(base.begin(), base.end(), bytes.begin());
    std::copy(data + 1, data + size, bytes.begin());
  } else {
    bytes.assign(data + 1, data + size);
  }
  size = bytes.size();
  std::string error;
  auto header = kalvero::player::ReadModuleHeader(bytes, error);
  if (!header) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (header->patterns < 1 || header->patterns > 128) __builtin_trap();
  size_t cells = static_cast<size_t>(header->patterns) * ModuleHeader::kRows * header->channels;
  if (header->length < ModuleHeader::kSize + cells * 4) __builtin_trap();

  auto image = kalvero::player::ReadModule(bytes, error);
  if (!image) {
    if (size >= header->length) __builtin_trap();
    return 0;
  }
  if (image->playable.size() != header->length) __builtin_trap();
  size_t taken = 0;
  for (size_t i = 0; i < cells; ++i) {
    const uint8_t* before = bytes.data() + ModuleHeader::kSize + i * 4;
    const uint8_t* after = image->playable.data() + ModuleHeader::kSize + i * 4;
    if ((after[2] & 0x0F) == 0x8) __builtin_trap();
    if ((before[2] & 0x0F) == 0x8) {
      ++taken;
      if (after[0] != before[0] || after[1] != before[1] || (after[2] >> 4) != (before[2] >> 4)) {
        __builtin_trap();
      }
    }
  }
  if (taken != image->syncCells.size()) __builtin_trap();
  for (const auto& cell : image->syncCells) {
    bool found = false;
    for (const auto& same : image->SyncCellsAt(cell.pattern, cell.row))
      found = found || same == cell;
    if (!found) __builtin_trap();
  }
  return 0;
}
