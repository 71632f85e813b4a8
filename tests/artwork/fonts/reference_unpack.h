/*
 * Splits a sequence into length-prefixed blocks and decodes each one by its first byte. Token
 * counts are kept beside the output, so that tests can check how the data was packed as well as
 * what it holds. Malformed data throws and gives no partial result.
 */
#pragma once
// An unpacker for the packed block format written straight from its
// description, independent of the packer, to check what the packer makes.
#include <cstdint>
#include <span>
#include <stdexcept>
#include <vector>

namespace kalvero::artwork::fonts::testing {

struct UnpackedBlock {
  bool stored = false;
  size_t blockBytes = 0;  // n
  std::vector<uint8_t> output;
  size_t literals = 0, copies = 0, runs = 0;
};

inline UnpackedBlock ReferenceUnpackBlock(std::span<const uint8_t> block) {
  UnpackedBlock result;
  result.blockBytes = block.size();
  if (block.empty()) throw std::runtime_error("empty block");
  if (block[0] == 128) {
    result.stored = true;
    result.output.assign(block.begin() + 1, block.end());
    return result;
  }
  // Each read of a packed block goes through this check, so a cut-off token throws.
  auto at = [&](size_t i) {
    if (i >= block.size()) throw std::runtime_error("token runs past the block");
    return block[i];
  };
  std::vector<uint8_t>& out = result.output;
  size_t i = 3;
  // Flag words have their high byte first, unlike the block lengths.
  unsigned flags = at(1) * 256u + at(2);
  int left = 16;
  while (i < block.size()) {
    // A new flag word is read only when more bytes follow, so a block may end right after its 16th
    // token.
    if (left == 0) {
      flags = at(i) * 256u + at(i + 1);
      left = 16;
      i += 2;
    }
    if ((flags & 0x8000u) == 0) {
      out.push_back(at(i));
      i += 1;
      ++result.literals;
    } else {
      const unsigned d1 = at(i), d2 = at(i + 1);
      // Bytes 0x12 0x34 give distance 0x123 = 291 and length 4 + 3 = 7. Distance 0 is free to mark
      // a run.
      const unsigned distance = d1 * 16 + d2 / 16;
      if (distance != 0) {
        const unsigned length = d2 % 16 + 3;
        if (distance > out.size()) throw std::runtime_error("copy reaches before the block");
        // Going byte by byte lets a copy read its own output: distance 1 repeats the last byte.
        for (unsigned k = 0; k < length; ++k) out.push_back(out[out.size() - distance]);
        i += 2;
        ++result.copies;
      } else {
        // Here d2 is below 16, so the count runs from 16 to 15 * 256 + 255 + 16 = 4111.
        const unsigned count = (d2 * 256 + at(i + 2)) + 16;
        out.insert(out.end(), count, at(i + 3));
        i += 4;
        ++result.runs;
      }
    }
    // The next token's flag moves up into the top bit.
    flags = (flags << 1) & 0xFFFFu;
    --left;
  }
  return result;
}

// Every block of a sequence, in order.
inline std::vector<UnpackedBlock> ReferenceUnpackBlocks(std::span<const uint8_t> sequence) {
  std::vector<UnpackedBlock> blocks;
  size_t p = 0;
  while (p < sequence.size()) {
    if (p + 2 > sequence.size()) throw std::runtime_error("truncated block length");
    const size_t n = sequence[p] + sequence[p + 1] * 256u;
    if (p + 2 + n > sequence.size()) throw std::runtime_error("block runs past the data");
    blocks.push_back(ReferenceUnpackBlock(sequence.subspan(p + 2, n)));
    p += n + 2;
  }
  return blocks;
}

inline std::vector<uint8_t> Concatenate(const std::vector<UnpackedBlock>& blocks) {
  std::vector<uint8_t> all;
  for (const UnpackedBlock& b : blocks) all.insert(all.end(), b.output.begin(), b.output.end());
  return all;
}

}  // namespace kalvero::artwork::fonts::testing
