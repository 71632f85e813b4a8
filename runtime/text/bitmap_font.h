#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/farptr.h"
#include "runtime/text/block_unpacker.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {

// One loaded font, passed by value to the drawing routines.
struct FontRecord {
  static constexpr int kGlyphCount = 45;
  static constexpr uint8_t kFirstChar = 49;  // "1"
  static constexpr uint8_t kLastChar = 93;   // "]"

  uint8_t height = 0;
  uint8_t width = 0;
  FarPtr glyphs{};
  uint16_t glyphSegment = 0;
  uint16_t format = 0;  // 100, 115 or 200; 0 while nothing is loaded
  uint8_t colour = 0;   // added to every drawn pixel; callers may change it
  std::array<uint16_t, kGlyphCount> offsets{};
};

// The fixed-pitch bitmap fonts: loading a font blob into heap memory and
// drawing its glyphs into any byte-per-pixel surface at any line width.
class BitmapFont {
 public:
  // Blob layout: size word, 18-byte signature, width, height, base colour.
  static constexpr size_t kSignatureOffset = 2;
  static constexpr size_t kSignatureLength = 18;
  static constexpr size_t kWidthOffset = 20;
  static constexpr size_t kHeightOffset = 21;
  static constexpr size_t kColourOffset = 22;

  explicit BitmapFont(Machine& pc) : pc_(pc), unpacker_(pc) {}

  // Reads the blob's header, takes the glyph memory from the heap and unpacks
  // the glyphs into it.  A blob with none of the three signatures leaves the
  // record as it was.  Ends the program with run-time error 203 when the heap
  // has no room for the glyphs or the unpacker's work buffers.
  void LoadFont(FontRecord& record, std::span<const uint8_t> blob);
  void FreeFont(const FontRecord& record);

  // Character codes outside "1".."]" have no glyph and draw nothing.
  void DrawGlyph(FarPtr destination, uint16_t lineWidth, const FontRecord& record, uint8_t ch);
  // A blank draws nothing; "," and "." are drawn with the glyphs of "<" and ">".
  void DrawChar(FarPtr destination, uint16_t lineWidth, const FontRecord& record, uint8_t ch);
  // Every character cell is width + spacing pixels wide, blanks included.
  void DrawText(FarPtr destination, uint16_t lineWidth, const FontRecord& record, uint8_t spacing,
                std::string_view text);
  // DrawText at offset x + 320 y with line width 320.
  void DrawTextAt(uint16_t segment, uint16_t x, uint16_t y, const FontRecord& record,
                  uint8_t spacing, std::string_view text);

 private:
  Machine& pc_;
  BlockUnpacker unpacker_;
};

}  // namespace kalvero::runtime
