#pragma once
// The closing scroller's text as one endless line of glyph cells, written
// from the font's description: what the band must show at any scroll offset.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/machine.h"
#include "runtime/text/bitmap_font.h"

namespace kalvero::testing {

class ReferenceLine {
 public:
  ReferenceLine(Machine& pc, const runtime::FontRecord& font, std::string_view text)
      : width_(font.width), height_(font.height), colour_(font.colour), text_(text) {
    glyphs_.resize(size_t{45} * width_ * height_);
    pc.memory().ReadBlock(font.glyphs, glyphs_.data(), glyphs_.size());
  }

  // Pixel of row r at column v of the line: character v div width, drawn
  // with its glyph's column v mod width; blank past the text's end.
  uint8_t At(uint32_t v, int r) const {
    const size_t i = v / width_;
    if (i >= text_.size()) return 0;
    char ch = text_[i];
    if (ch == '.') ch = '>';
    if (ch == ',') ch = '<';
    if (ch < '1' || ch > ']') return 0;
    const size_t glyph = static_cast<size_t>(ch - '1') * width_ * height_;
    const uint8_t g = glyphs_[glyph + static_cast<size_t>(r) * width_ + v % width_];
    return g ? static_cast<uint8_t>(g + colour_) : 0;
  }
  // The band: height rows of 320 pixels from column `offset` on.
  std::vector<uint8_t> Band(uint32_t offset) const {
    std::vector<uint8_t> band(size_t{320} * height_);
    for (int r = 0; r < height_; ++r) {
      for (uint32_t x = 0; x < 320; ++x) band[static_cast<size_t>(r) * 320 + x] = At(offset + x, r);
    }
    return band;
  }

 private:
  int width_, height_;
  uint8_t colour_;
  std::string_view text_;
  std::vector<uint8_t> glyphs_;
};

}  // namespace kalvero::testing
