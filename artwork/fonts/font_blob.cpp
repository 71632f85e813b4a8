/*
 * Wraps a font's glyph pixels in the header its format calls for. MakeFontBlob checks the pixel
 * count, picks the signature, packs the pixels through PackBlocks and appends everything in order.
 * The size word comes first but is filled in last, once the length is known.
 */
#include "artwork/fonts/font_blob.h"

#include <stdexcept>

#include "artwork/fonts/block_packer.h"

namespace kalvero::artwork::fonts {
namespace {

constexpr size_t kSignatureLength = 18;

std::string_view SignatureOf(FontFormat format) {
  switch (format) {
    case FontFormat::kPlain:
      return kPlainSignature;
    case FontFormat::kSummer:
      return kSummerSignature;
    case FontFormat::kVersion2:
      return kVersion2Signature;
  }
  throw std::invalid_argument("unknown font format");
}

}  // namespace

size_t FontHeaderLength(FontFormat format) {
  // Two size bytes, 18 signature bytes, width and height make 22; the base colour adds one. This
  // has to agree with the bytes MakeFontBlob pushes ahead of the blocks.
  return format == FontFormat::kPlain ? 22 : 23;
}

std::vector<uint8_t> MakeFontBlob(FontFormat format, uint8_t width, uint8_t height,
                                  uint8_t baseColour, std::span<const uint8_t> glyphs) {
  if (glyphs.size() != size_t{width} * height * kGlyphCount) {
    throw std::invalid_argument("glyph pixels do not match the font size");
  }
  const std::string_view signature = SignatureOf(format);
  static_assert(kPlainSignature.size() == kSignatureLength);
  static_assert(kSummerSignature.size() == kSignatureLength);
  static_assert(kVersion2Signature.size() == kSignatureLength);

  const std::vector<uint8_t> packed = PackBlocks(glyphs);
  std::vector<uint8_t> blob;
  blob.reserve(FontHeaderLength(format) + packed.size());
  blob.push_back(0);  // size word, filled in below
  blob.push_back(0);
  for (char c : signature) blob.push_back(static_cast<uint8_t>(c));
  blob.push_back(width);
  blob.push_back(height);
  if (format != FontFormat::kPlain) blob.push_back(baseColour);
  blob.insert(blob.end(), packed.begin(), packed.end());

  // The size word does not count itself: a 23-byte header with 300 packed bytes gives 323 - 2 =
  // 321, stored low byte first as 0x41 0x01.
  const size_t size = blob.size() - 2;
  if (size > 0xFFFF) throw std::length_error("font blob too long for its size word");
  blob[0] = static_cast<uint8_t>(size & 0xFF);
  blob[1] = static_cast<uint8_t>(size >> 8);
  return blob;
}

}  // namespace kalvero::artwork::fonts
