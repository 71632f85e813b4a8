#pragma once
#include <cstdint>

#include "parts/title/text_scroller.h"
#include "runtime/screen/palette_fades.h"
#include "runtime/screen/palette_table.h"
#include "runtime/screen/picture_loader.h"
#include "runtime/screen/video.h"
#include "runtime/text/bitmap_font.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {
class PlayerLink;
}

namespace kalvero::parts::title {

// The band's top-left pixel: row 150.
inline constexpr uint16_t kScrollBand = 48000;
inline constexpr uint16_t kScrollSpeed = 6;

// The title part's last effect: back to mode 13h in the standard palette, and
// the credits scrolled through the band in the large font until the whole
// text has passed.
class ClosingScroller {
 public:
  ClosingScroller(Machine& pc, runtime::PlayerLink& link);

  // Loads the large font and runs the whole effect.
  void Run();
  void FreeFont();

  const runtime::FontRecord& largeFont() const { return largeFont_; }
  TextScroller& scroller() { return scroller_; }

 private:
  runtime::PlayerLink& link_;
  runtime::BitmapFont font_;
  runtime::PaletteFades fades_;
  runtime::PictureLoader pictures_;
  runtime::Video video_;
  runtime::PaletteTableModule paletteTable_;
  TextScroller scroller_;
  runtime::FontRecord largeFont_{};
};

}  // namespace kalvero::parts::title
