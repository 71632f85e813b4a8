/*
 * Turns a packed font blob into 45 glyphs in heap memory and draws text from them. LoadFont
 * recognises the blob by its signature, fills the FontRecord and has the unpacker write the glyphs
 * one after the other, a byte per pixel. The drawing calls then work from that record, DrawTextAt
 * going through DrawText and DrawChar to DrawGlyph. A record has to be loaded before it is drawn
 * with, and FreeFont gives its glyph memory back.
 */
#include "runtime/text/bitmap_font.h"

#include <algorithm>
#include <cstring>

#include "platform/dos.h"
#include "platform/machine.h"

namespace kalvero::runtime {

namespace {

// One known kind of blob. Without a colour byte the header ends at 22, so byte 22 already belongs
// to the first block and the base colour is taken as 0.
struct FontSignature {
  std::string_view text;
  uint16_t format;
  uint16_t headerLength;
  bool hasColour;
};

constexpr std::array<FontSignature, 3> kSignatures{{
    {"Quintavarelle Font", 100, 22, false},
    {"VHFont Summer 1994", 115, 23, true},
    {"Quintavarelle 2.0\x1A", 200, 23, true},
}};

// LoadFont compares 18 bytes of each text, so a shorter one would be read past its end.
static_assert(kSignatures[0].text.size() == BitmapFont::kSignatureLength);
static_assert(kSignatures[1].text.size() == BitmapFont::kSignatureLength);
static_assert(kSignatures[2].text.size() == BitmapFont::kSignatureLength);

}  // namespace

void BitmapFont::LoadFont(FontRecord& record, std::span<const uint8_t> blob) {
  const FontSignature* signature = nullptr;
  if (blob.size() >= kSignatureOffset + kSignatureLength) {
    for (const FontSignature& candidate : kSignatures) {
      if (std::memcmp(blob.data() + kSignatureOffset, candidate.text.data(), kSignatureLength) ==
          0) {
        signature = &candidate;
      }
    }
  }
  // Too short to hold its own header: as good as no signature.
  if (!signature || blob.size() < signature->headerLength) return;

  record.height = blob[kHeightOffset];
  record.width = blob[kWidthOffset];
  record.colour = signature->hasColour ? blob[kColourOffset] : 0;
  record.format = signature->format;

  // An 8 by 8 font takes 8 * 8 * 45 = 2880 bytes, or 180 paragraphs; one of 255 by 255 would need
  // more paragraphs than the 16-bit request can hold.
  const uint32_t glyphBytes = uint32_t{record.width} * record.height * FontRecord::kGlyphCount;
  const uint32_t paragraphs = (glyphBytes + 15) / 16;
  Dos& dos = pc_.dos();
  if (paragraphs > 0xFFFF) dos.RunError(run_error::kHeapOverflow);
  // A font of no pixels still gets a block of its own, so FreeFont frees only it.
  auto block = dos.Allocate(static_cast<uint16_t>(std::max<uint32_t>(paragraphs, 1)));
  if (!block.ok()) dos.RunError(run_error::kHeapOverflow);
  record.glyphSegment = block.value;
  record.glyphs = {block.value, 0};

  const uint16_t glyphSize = static_cast<uint16_t>(record.width * record.height);
  for (int i = 0; i < FontRecord::kGlyphCount; ++i) {
    record.offsets[i] = static_cast<uint16_t>(i * glyphSize);
  }

  // The size word does not count itself, hence the + 2 below; the unpacker cuts a total that is
  // larger than the blob.
  const uint16_t blobLength = static_cast<uint16_t>(blob[0] | (blob[1] << 8));
  unpacker_.UnpackBlocks(blob, record.glyphs, static_cast<uint16_t>(blobLength + 2),
                         signature->headerLength, glyphBytes);
}

// The record keeps its old pointers, so it must not be drawn with or freed again until it is
// reloaded.
void BitmapFont::FreeFont(const FontRecord& record) {
  pc_.dos().Free(record.glyphSegment);
}

void BitmapFont::DrawGlyph(FarPtr destination, uint16_t lineWidth, const FontRecord& record,
                           uint8_t ch) {
  if (ch < FontRecord::kFirstChar || ch > FontRecord::kLastChar) return;
  const SegmentView glyphs(pc_.memory(), record.glyphs.seg);
  SegmentView surface(pc_.memory(), destination.seg);
  uint16_t source =
      static_cast<uint16_t>(record.glyphs.off + record.offsets[ch - FontRecord::kFirstChar]);
  uint16_t target = destination.off;
  const uint16_t rowSkip = static_cast<uint16_t>(lineWidth - record.width);
  for (int row = 0; row < record.height; ++row) {
    for (int column = 0; column < record.width; ++column) {
      const uint8_t v = glyphs.Get(source++);
      // Zero pixels are transparent and leave the surface as it was.
      if (v != 0) surface.Set(target, static_cast<uint8_t>(v + record.colour));
      ++target;
    }
    target = static_cast<uint16_t>(target + rowSkip);
  }
}

void BitmapFont::DrawChar(FarPtr destination, uint16_t lineWidth, const FontRecord& record,
                          uint8_t ch) {
  if (ch == ' ') return;
  // The codes of "," and "." (44 and 46) lie below the first glyph, 49, and would draw nothing
  // themselves.
  if (ch == ',') ch = '<';
  if (ch == '.') ch = '>';
  DrawGlyph(destination, lineWidth, record, ch);
}

void BitmapFont::DrawText(FarPtr destination, uint16_t lineWidth, const FontRecord& record,
                          uint8_t spacing, std::string_view text) {
  // The width is that of the font plus the gap: 8 + 1 moves each character 9 bytes on. The
  // destination is a copy, so the caller's pointer does not move.
  const uint16_t pitch = static_cast<uint16_t>(record.width + spacing);
  for (char c : text) {
    const uint8_t ch = static_cast<uint8_t>(c);
    if (ch != ' ') DrawChar(destination, lineWidth, record, ch);
    destination.off = static_cast<uint16_t>(destination.off + pitch);
  }
}

void BitmapFont::DrawTextAt(uint16_t segment, uint16_t x, uint16_t y, const FontRecord& record,
                            uint8_t spacing, std::string_view text) {
  DrawText({segment, static_cast<uint16_t>(x + 320 * y)}, 320, record, spacing, text);
}

}  // namespace kalvero::runtime
