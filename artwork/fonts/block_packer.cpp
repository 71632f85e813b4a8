#include "artwork/fonts/block_packer.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace kalvero::artwork::fonts {
namespace {

// Each token costs its bytes plus its flag bit.
constexpr uint32_t kLiteralBits = 9;
constexpr uint32_t kCopyBits = 17;
constexpr uint32_t kRunBits = 33;

enum class TokenKind : uint8_t { kLiteral, kCopy, kRun };

struct Token {
  TokenKind kind = TokenKind::kLiteral;
  uint16_t length = 1;    // output bytes
  uint16_t distance = 0;  // copies only
};

struct Match {
  size_t length = 0;
  size_t distance = 0;
};

// Longest back reference at `pos` (capped at kMaxCopyLength), nearest first.
Match LongestMatch(std::span<const uint8_t> data, size_t pos) {
  Match best;
  const size_t limit = std::min(kMaxCopyLength, data.size() - pos);
  if (limit < kMinCopyLength) return best;
  const size_t farthest = std::min(pos, kMaxCopyDistance);
  for (size_t distance = 1; distance <= farthest; ++distance) {
    const size_t from = pos - distance;
    size_t length = 0;
    // The source may run into the bytes being produced: the unpacker copies
    // byte by byte, so comparing against data[from + length] is exact.
    while (length < limit && data[from + length] == data[pos + length]) ++length;
    if (length > best.length) {
      best = {length, distance};
      if (length == limit) break;
    }
  }
  if (best.length < kMinCopyLength) best = {};
  return best;
}

// The cheapest token sequence from every position to the end, counting
// each token with its flag bit (flag words come in 16s, so this is exact up
// to the last, partly used one).
std::vector<Token> ParseTokens(std::span<const uint8_t> data) {
  const size_t n = data.size();
  std::vector<uint32_t> cost(n + 1, std::numeric_limits<uint32_t>::max());
  std::vector<Token> choice(n + 1);
  cost[n] = 0;
  size_t runLength = 0;  // equal bytes from pos on
  for (size_t pos = n; pos-- > 0;) {
    runLength = (pos + 1 < n && data[pos] == data[pos + 1]) ? runLength + 1 : 1;

    cost[pos] = kLiteralBits + cost[pos + 1];
    choice[pos] = {TokenKind::kLiteral, 1, 0};

    const Match match = LongestMatch(data, pos);
    for (size_t length = kMinCopyLength; length <= match.length; ++length) {
      const uint32_t c = kCopyBits + cost[pos + length];
      if (c < cost[pos]) {
        cost[pos] = c;
        choice[pos] = {TokenKind::kCopy, static_cast<uint16_t>(length),
                       static_cast<uint16_t>(match.distance)};
      }
    }

    const size_t longestRun = std::min(runLength, kMaxRunLength);
    for (size_t length = kMinRunLength; length <= longestRun; ++length) {
      const uint32_t c = kRunBits + cost[pos + length];
      if (c < cost[pos]) {
        cost[pos] = c;
        choice[pos] = {TokenKind::kRun, static_cast<uint16_t>(length), 0};
      }
    }
  }

  std::vector<Token> tokens;
  for (size_t pos = 0; pos < n; pos += choice[pos].length) tokens.push_back(choice[pos]);
  return tokens;
}

void AppendToken(std::vector<uint8_t>& out, const Token& token, uint8_t value) {
  switch (token.kind) {
    case TokenKind::kLiteral:
      out.push_back(value);
      break;
    case TokenKind::kCopy:
      out.push_back(static_cast<uint8_t>(token.distance >> 4));
      out.push_back(
          static_cast<uint8_t>(((token.distance & 0x0F) << 4) | (token.length - kMinCopyLength)));
      break;
    case TokenKind::kRun: {
      const auto count = static_cast<uint16_t>(token.length - kMinRunLength);
      out.push_back(0);
      out.push_back(static_cast<uint8_t>(count >> 8));
      out.push_back(static_cast<uint8_t>(count & 0xFF));
      out.push_back(value);
      break;
    }
  }
}

}  // namespace

std::vector<uint8_t> PackBlock(std::span<const uint8_t> data) {
  if (data.size() > kMaxBlockOutput) throw std::invalid_argument("block output too long");
  const std::vector<Token> tokens = ParseTokens(data);

  std::vector<uint8_t> out{kPackedBlockMarker};
  size_t pos = 0;
  size_t first = 0;
  do {  // one flag word per 16 tokens, even for an empty block
    const size_t flagAt = out.size();
    out.push_back(0);
    out.push_back(0);
    uint16_t flags = 0;
    const size_t last = std::min(first + 16, tokens.size());
    for (size_t t = first; t < last; ++t) {
      if (tokens[t].kind != TokenKind::kLiteral) {
        flags = static_cast<uint16_t>(flags | (0x8000u >> (t - first)));
      }
      AppendToken(out, tokens[t], data[pos]);
      pos += tokens[t].length;
    }
    out[flagAt] = static_cast<uint8_t>(flags >> 8);
    out[flagAt + 1] = static_cast<uint8_t>(flags & 0xFF);
    first = last;
  } while (first < tokens.size());
  return out;
}

std::vector<uint8_t> PackBlocks(std::span<const uint8_t> data) {
  std::vector<uint8_t> out;
  auto appendLength = [&out](size_t n) {
    out.push_back(static_cast<uint8_t>(n & 0xFF));
    out.push_back(static_cast<uint8_t>(n >> 8));
  };

  size_t pos = 0;
  while (pos < data.size()) {
    const auto chunk = data.subspan(pos, std::min(kMaxBlockOutput, data.size() - pos));
    const std::vector<uint8_t> packed = PackBlock(chunk);
    // Packing pays when it beats the data plus a stored block's marker byte.
    if (packed.size() <= kMaxBlockBytes && packed.size() < chunk.size() + 1) {
      appendLength(packed.size());
      out.insert(out.end(), packed.begin(), packed.end());
      pos += chunk.size();
      continue;
    }
    // The marker counts towards the block's bytes, so one byte less fits.
    const auto stored = data.subspan(pos, std::min(kMaxBlockBytes - 1, data.size() - pos));
    appendLength(stored.size() + 1);
    out.push_back(kStoredBlockMarker);
    out.insert(out.end(), stored.begin(), stored.end());
    pos += stored.size();
  }
  return out;
}

}  // namespace kalvero::artwork::fonts
