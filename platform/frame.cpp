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

std::array<uint32_t, 256> Frame::PaletteArgb() const {
  std::array<uint32_t, 256> argb{};
  for (size_t i = 0; i < argb.size(); ++i) {
    argb[i] = 0xFF000000u | uint32_t{DacTo8Bit(dac[i * 3])} << 16 |
              uint32_t{DacTo8Bit(dac[i * 3 + 1])} << 8 | DacTo8Bit(dac[i * 3 + 2]);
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
  // Eight indices a load; the lookups and stores are independent.
  for (; i + 8 <= count; i += 8) {
    uint64_t eight;
    std::memcpy(&eight, indices + i, 8);
    for (size_t k = 0; k < 8; ++k) out[i + k] = palette[(eight >> (8 * k)) & 0xFF];
  }
  for (; i < count; ++i) out[i] = palette[indices[i]];
}

#ifdef KALVERO_VECTOR_LOOKUP
namespace {
// 64 pixels a step: each byte of the colour words is a 256-entry byte table,
// looked up as two 128-byte permutes picked by index bit 7; the four byte
// results interleave into words.  The interleave works within 128-bit lanes,
// so the indices are put in the order that makes the words come out in order.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void LookUpColoursVbmi(
    const uint8_t* indices, size_t count, const uint32_t* palette, uint32_t* out) {
  alignas(64) uint8_t bytes[4][256];
  for (size_t i = 0; i < 256; ++i) {
    for (size_t c = 0; c < 4; ++c) bytes[c][i] = static_cast<uint8_t>(palette[i] >> (8 * c));
  }
  __m512i table[4][4];
  for (size_t c = 0; c < 4; ++c) {
    for (size_t q = 0; q < 4; ++q) table[c][q] = _mm512_load_si512(&bytes[c][64 * q]);
  }
  // Word k of output vector m, lane l, is pixel 16m + 4l + k.
  alignas(64) uint8_t order[64];
  for (int l = 0; l < 4; ++l) {
    for (int m = 0; m < 4; ++m) {
      for (int k = 0; k < 4; ++k)
        order[16 * l + 4 * m + k] = static_cast<uint8_t>(16 * m + 4 * l + k);
    }
  }
  const __m512i permute = _mm512_load_si512(order);
  // The top byte is the same in every entry of a DAC's palette: no lookup.
  bool topSame = true;
  for (size_t e = 1; e < 256; ++e) topSame = topSame && bytes[3][e] == bytes[3][0];
  const size_t components = topSame ? 3 : 4;
  const __m512i sameTop = _mm512_set1_epi8(static_cast<char>(bytes[3][0]));
  size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    const __m512i loaded = _mm512_loadu_si512(indices + i);
    const __m512i idx = _mm512_permutex2var_epi8(loaded, permute, loaded);
    const __mmask64 high = _mm512_movepi8_mask(idx);
    __m512i byte[4];
    byte[3] = sameTop;
    for (size_t c = 0; c < components; ++c) {
      const __m512i low = _mm512_permutex2var_epi8(table[c][0], idx, table[c][1]);
      const __m512i upper = _mm512_permutex2var_epi8(table[c][2], idx, table[c][3]);
      byte[c] = _mm512_mask_blend_epi8(high, low, upper);
    }
    const __m512i lowPairs01 = _mm512_unpacklo_epi8(byte[0], byte[1]);
    const __m512i highPairs01 = _mm512_unpackhi_epi8(byte[0], byte[1]);
    const __m512i lowPairs23 = _mm512_unpacklo_epi8(byte[2], byte[3]);
    const __m512i highPairs23 = _mm512_unpackhi_epi8(byte[2], byte[3]);
    _mm512_storeu_si512(out + i, _mm512_unpacklo_epi16(lowPairs01, lowPairs23));
    _mm512_storeu_si512(out + i + 16, _mm512_unpackhi_epi16(lowPairs01, lowPairs23));
    _mm512_storeu_si512(out + i + 32, _mm512_unpacklo_epi16(highPairs01, highPairs23));
    _mm512_storeu_si512(out + i + 48, _mm512_unpackhi_epi16(highPairs01, highPairs23));
  }
  LookUpColoursPortable(indices + i, count - i, palette, out + i);
}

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
