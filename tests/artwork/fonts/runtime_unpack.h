#pragma once
// Unpacks through the programs' own reader, on a virtual PC.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/text/block_unpacker.h"

namespace kalvero::artwork::fonts::testing {

// UnpackBlocks over a whole block sequence; the destination has room for
// `expected` bytes and a little more, so over-long output shows.
inline std::vector<uint8_t> RuntimeUnpack(std::span<const uint8_t> sequence, size_t expected) {
  Machine pc;
  runtime::BlockUnpacker unpacker(pc);
  const size_t room = expected + 16;
  const auto block = pc.dos().Allocate(static_cast<uint16_t>((room + 15) / 16));
  EXPECT_TRUE(block.ok());
  if (!block.ok()) return {};
  const FarPtr destination{block.value, 0};
  const uint32_t written =
      unpacker.UnpackBlocks(sequence, destination, static_cast<uint16_t>(sequence.size()), 0,
                            static_cast<uint32_t>(room));
  std::vector<uint8_t> out(written);
  if (!out.empty()) pc.memory().ReadBlock(destination, out.data(), out.size());
  return out;
}

}  // namespace kalvero::artwork::fonts::testing
