// Drives the font loader and the block unpacker with arbitrary blobs: neither
// may touch memory outside its destination and work buffers.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/text/bitmap_font.h"

namespace {

using kalvero::FarPtr;
using kalvero::Machine;
using kalvero::ProgramExit;
using kalvero::runtime::BitmapFont;
using kalvero::runtime::BlockUnpacker;
using kalvero::runtime::FontRecord;

constexpr uint16_t kGuardBytes = 64;
constexpr uint8_t kGuard = 0x5A;

bool GuardIntact(Machine& pc, FarPtr after) {
  for (uint16_t i = 0; i < kGuardBytes; ++i) {
    if (pc.memory().Read8(after + i) != kGuard) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Machine pc;
  static const bool quiet = [] {
    pc.dos().SetStdout([](std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::span<const uint8_t> input(data, size);

  // As a font blob.
  {
    const uint16_t freeBefore = pc.dos().FreeParagraphs();
    FontRecord record;
    BitmapFont font(pc);
    try {
      font.LoadFont(record, input);
    } catch (const ProgramExit&) {
      // Heap overflow: the glyph memory did not fit.
    }
    if (record.format != 0) {
      font.FreeFont(record);
    }
    if (pc.dos().FreeParagraphs() != freeBefore) __builtin_trap();
  }

  // As a block sequence behind a header, into a small destination with a
  // guard behind it.
  if (size >= 3) {
    const uint16_t header = data[0] % 8;
    const uint32_t destinationSize = uint32_t{data[1]} * 64 + data[2];
    const uint16_t paragraphs = static_cast<uint16_t>((destinationSize + kGuardBytes + 15) / 16);
    auto block = pc.dos().Allocate(paragraphs);
    if (!block.ok()) __builtin_trap();
    const FarPtr destination{block.value, 0};
    const FarPtr guard{static_cast<uint16_t>(block.value + destinationSize / 16),
                       static_cast<uint16_t>(destinationSize % 16)};
    pc.memory().Fill(guard, kGuard, kGuardBytes);
    BlockUnpacker unpacker(pc);
    const std::span<const uint8_t> source = input.subspan(3);
    const uint32_t written = unpacker.UnpackBlocks(
        source, destination, static_cast<uint16_t>(source.size()), header, destinationSize);
    if (written > destinationSize || !GuardIntact(pc, guard)) __builtin_trap();
    pc.dos().Free(block.value);
  }
  return 0;
}
