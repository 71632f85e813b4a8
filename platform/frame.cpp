#include "platform/frame.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define KALVERO_VECTOR_LOOKUP 1
#endif

namespace kalvero {

std::vector<uint8_t> Frame::ToRgb() const {
  std::vector<uint8_t> rgb(pixels.size() * 3);
  ToRgb(rgb.data());
  return rgb;
}

void Frame::ToRgb(uint8_t* out) const {
  if (pixels.empty()) return;
  // The DAC turned into 8-bit RGB once per frame, an entry padded to four bytes
  // so each pixel is one four-byte store (the spare byte is overwritten next).
  std::array<std::array<uint8_t, 4>, 256> rgbOf{};
  for (size_t i = 0; i < 256; ++i) {
    for (size_t c = 0; c < 3; ++c) rgbOf[i][c] = DacTo8Bit(dac[i * 3 + c]);
  }
  const size_t last = pixels.size() - 1;
  for (size_t i = 0; i < last; ++i, out += 3) std::memcpy(out, rgbOf[pixels[i]].data(), 4);
  std::memcpy(out, rgbOf[pixels[last]].data(), 3);
}

namespace {
// DacTo8Bit of every 6-bit value: a lookup is cheaper than the arithmetic,
// done 768 times a frame.
constexpr std::array<uint8_t, 64> kDacTo8Bit = [] {
  std::array<uint8_t, 64> table{};
  for (uint8_t v = 0; v < 64; ++v) table[v] = DacTo8Bit(v);
  return table;
}();
}  // namespace

std::array<uint32_t, 256> Frame::PaletteArgb() const {
  std::array<uint32_t, 256> argb{};
  for (size_t i = 0; i < argb.size(); ++i) {
    const uint8_t* rgb = &dac[i * 3];
    argb[i] = 0xFF000000u | uint32_t{kDacTo8Bit[rgb[0] & 0x3F]} << 16 |
              uint32_t{kDacTo8Bit[rgb[1] & 0x3F]} << 8 | kDacTo8Bit[rgb[2] & 0x3F];
  }
  return argb;
}

void Frame::ToArgb(uint32_t* out) const {
  const std::array<uint32_t, 256> palette = PaletteArgb();
  LookUpColours(pixels.data(), pixels.size(), palette.data(), out);
}

void LookUpColoursPortable(const uint8_t* indices, size_t count, const uint32_t* palette,
                           uint32_t* out) {
  size_t i = 0;
  // Written out eight at a time: the lookups and stores are independent, and
  // a loop over eight is left rolled at -O2.
  for (; i + 8 <= count; i += 8) {
    const uint8_t* in = indices + i;
    uint32_t* to = out + i;
    to[0] = palette[in[0]];
    to[1] = palette[in[1]];
    to[2] = palette[in[2]];
    to[3] = palette[in[3]];
    to[4] = palette[in[4]];
    to[5] = palette[in[5]];
    to[6] = palette[in[6]];
    to[7] = palette[in[7]];
  }
  for (; i < count; ++i) out[i] = palette[indices[i]];
}

#ifdef KALVERO_VECTOR_LOOKUP
namespace {
#define KALVERO_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// Byte `c` of the 64 palette words from `words` on, as one vector.
KALVERO_VBMI inline __m512i ByteTable(const uint32_t* words, int c) {
  // Byte 4k + c of 32 words; the permute reads 7 index bits, so lanes k and
  // k + 32 pick the same byte of their 32 words.
  alignas(64) uint8_t pick[64];
  for (int k = 0; k < 64; ++k) pick[k] = static_cast<uint8_t>(4 * k + c);
  const __m512i at = _mm512_load_si512(pick);
  const __m512i first =
      _mm512_permutex2var_epi8(_mm512_loadu_si512(words), at, _mm512_loadu_si512(words + 16));
  const __m512i second =
      _mm512_permutex2var_epi8(_mm512_loadu_si512(words + 32), at, _mm512_loadu_si512(words + 48));
  return _mm512_mask_blend_epi8(0xFFFFFFFF00000000, first, second);
}

// One byte of every colour word: four 64-entry tables, two permutes and a
// blend on index bit 7.
struct ByteLookup {
  __m512i quarter[4];
  KALVERO_VBMI explicit ByteLookup(const uint32_t* palette, int c)
      : quarter{ByteTable(palette, c), ByteTable(palette + 64, c), ByteTable(palette + 128, c),
                ByteTable(palette + 192, c)} {}
  KALVERO_VBMI __m512i operator()(__m512i idx, __mmask64 high) const {
    return _mm512_mask_blend_epi8(high, _mm512_permutex2var_epi8(quarter[0], idx, quarter[1]),
                                  _mm512_permutex2var_epi8(quarter[2], idx, quarter[3]));
  }
};

// The top byte where every entry has the same one (a DAC's palette, always).
struct SameByte {
  __m512i value;
  KALVERO_VBMI __m512i operator()(__m512i, __mmask64) const { return value; }
};

// 64 pixels a step: each byte of the colour words looked up as above, the
// four byte results interleaved into words.  The interleave works within
// 128-bit lanes, so the indices are put in the order that makes the words
// come out in order.  The tables stay in registers throughout.
template <class TopLookup>
KALVERO_VBMI void LookUpColoursVbmi(const uint8_t* indices, size_t count, const uint32_t* palette,
                                    TopLookup top, uint32_t* out) {
  const ByteLookup blue(palette, 0), green(palette, 1), red(palette, 2);
  // Word 4l + m of the indices to word 4m + l: output vector m, lane l,
  // word k is then pixel 16m + 4l + k.
  const __m512i order = _mm512_set_epi32(15, 11, 7, 3, 14, 10, 6, 2, 13, 9, 5, 1, 12, 8, 4, 0);
  size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m512i loaded = _mm512_loadu_si512(indices + i);
    // (The two-table form: the one-table permute trips a false warning in GCC 12.)
    const __m512i idx = _mm512_permutex2var_epi32(loaded, order, loaded);
    const __mmask64 high = _mm512_movepi8_mask(idx);
    const __m512i b = blue(idx, high), g = green(idx, high), r = red(idx, high);
    const __m512i a = top(idx, high);
    const __m512i lowBg = _mm512_unpacklo_epi8(b, g), highBg = _mm512_unpackhi_epi8(b, g);
    const __m512i lowRa = _mm512_unpacklo_epi8(r, a), highRa = _mm512_unpackhi_epi8(r, a);
    _mm512_storeu_si512(out + i, _mm512_unpacklo_epi16(lowBg, lowRa));
    _mm512_storeu_si512(out + i + 16, _mm512_unpackhi_epi16(lowBg, lowRa));
    _mm512_storeu_si512(out + i + 32, _mm512_unpacklo_epi16(highBg, highRa));
    _mm512_storeu_si512(out + i + 48, _mm512_unpackhi_epi16(highBg, highRa));
  }
  LookUpColoursPortable(indices + i, count - i, palette, out + i);
}

KALVERO_VBMI void LookUpColoursVbmi(const uint8_t* indices, size_t count, const uint32_t* palette,
                                    uint32_t* out) {
  uint32_t differ = 0;
  for (size_t e = 1; e < 256; ++e) differ |= (palette[e] ^ palette[0]) >> 24;
  if (differ == 0) {
    const SameByte top{_mm512_set1_epi8(static_cast<char>(palette[0] >> 24))};
    LookUpColoursVbmi(indices, count, palette, top, out);
  } else {
    LookUpColoursVbmi(indices, count, palette, ByteLookup(palette, 3), out);
  }
}
#undef KALVERO_VBMI

bool HasByteTablePermutes() {
  static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512vbmi");
  return has;
}

}  // namespace
#endif

void LookUpColours(const uint8_t* indices, size_t count, const uint32_t* palette, uint32_t* out) {
#ifdef KALVERO_VECTOR_LOOKUP
  if (HasByteTablePermutes()) return LookUpColoursVbmi(indices, count, palette, out);
#endif
  LookUpColoursPortable(indices, count, palette, out);
}

}  // namespace kalvero
