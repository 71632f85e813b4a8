#pragma once
#include <cstdint>

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {
class BitmapFont;
struct FontRecord;
class PaletteFades;
class PlayerLink;
class RandomGenerator;
class Video;
}  // namespace kalvero::runtime

namespace kalvero::parts::title {

// The player's sync byte that advances the title screens.
inline constexpr uint8_t kTitleSync = 0;

// The three title screens, the group's name, "PRESENTS" and the title logo,
// each struck by lightning and flashed into view as sync byte 0 moves on.
// Expects the title logo's palette in the DAC with the logo's colours hidden
// and entry 50 the text's blue, and the small font loaded in colour 33.
class TitleSequence {
 public:
  TitleSequence(Machine& pc, runtime::PlayerLink& link, runtime::Video& video,
                runtime::PaletteFades& fades, runtime::BitmapFont& font,
                runtime::RandomGenerator& random);

  // Returns when sync byte 0 has moved past 3; bufferA holds the hidden logo.
  void Run(const runtime::FontRecord& smallFont, uint16_t bufferA);

 private:
  void ClearScreen();
  void Bolt();
  // To white and back to the saved palette: 128 frames.
  void Flash();

  Machine& pc_;
  runtime::PlayerLink& link_;
  runtime::Video& video_;
  runtime::PaletteFades& fades_;
  runtime::BitmapFont& font_;
  runtime::RandomGenerator& random_;
};

}  // namespace kalvero::parts::title
