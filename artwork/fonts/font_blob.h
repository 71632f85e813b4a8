#pragma once
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kalvero::artwork::fonts {

// The glyph set: character codes 49 ("1") to 93 ("]"), no zero.
inline constexpr int kFirstGlyphChar = 49;
inline constexpr int kGlyphCount = 45;

enum class FontFormat : uint16_t { kPlain = 100, kSummer = 115, kVersion2 = 200 };

inline constexpr std::string_view kPlainSignature = "Quintavarelle Font";
inline constexpr std::string_view kSummerSignature = "VHFont Summer 1994";
inline constexpr std::string_view kVersion2Signature = "Quintavarelle 2.0\x1A";

// Where the packed glyph pixels start for each format.
size_t FontHeaderLength(FontFormat format);

// A font blob: size word, signature, width, height, base colour (formats 115
// and 200 only), then the glyph pixels packed into blocks.
// glyphs holds width x height x 45 bytes, glyph after glyph, row after row.
std::vector<uint8_t> MakeFontBlob(FontFormat format, uint8_t width, uint8_t height,
                                  uint8_t baseColour, std::span<const uint8_t> glyphs);

}  // namespace kalvero::artwork::fonts
