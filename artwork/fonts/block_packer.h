#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kalvero::artwork::fonts {

// Limits of the unpacker's two work buffers: a block's bytes and its output.
inline constexpr size_t kMaxBlockBytes = 20000;
inline constexpr size_t kMaxBlockOutput = 20000;

inline constexpr uint8_t kStoredBlockMarker = 128;
inline constexpr uint8_t kPackedBlockMarker = 64;

// Back references and runs as the unpacker reads them.
inline constexpr size_t kMinCopyLength = 3;
inline constexpr size_t kMaxCopyLength = 18;
inline constexpr size_t kMaxCopyDistance = 4095;
inline constexpr size_t kMinRunLength = 16;
inline constexpr size_t kMaxRunLength = 4111;

// The bytes of one packed block (marker, flag words, tokens) for `data`, from
// the cheapest mix of literals, copies and runs; data.size() must be at most
// kMaxBlockOutput (std::invalid_argument otherwise).
std::vector<uint8_t> PackBlock(std::span<const uint8_t> data);

// The whole sequence of blocks (each with its 2-byte length) for `data`:
// packed blocks where packing pays, stored blocks where it does not.
std::vector<uint8_t> PackBlocks(std::span<const uint8_t> data);

}  // namespace kalvero::artwork::fonts
