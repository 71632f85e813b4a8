#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "parts/textpages/wave_cloth.h"
#include "platform/program.h"

namespace kalvero {
class Machine;
}

namespace kalvero::runtime {
class FrameTimer;
class ModeX;
class PlayerLink;
}  // namespace kalvero::runtime

namespace kalvero::parts::textpages {

class EscapeKey;
class TextBand;

inline constexpr uint8_t kExitNoPlayer = 1;
// The two pages: rows 0 and 200 of the 320-pixel-wide unchained screen.
inline constexpr uint16_t kFirstPage = 0;
inline constexpr uint16_t kSecondPage = 16000;
inline constexpr uint16_t kTimerFrequency = 24;  // ticks a second, two to a frame
inline constexpr uint16_t kTicksPerFrame = 2;
inline constexpr uint8_t kClothBackground = 153;

// KALVERO.008, the show's last part: pages of text in a band over a waving
// cloth that jumps with the notes of the music, twelve frames a second, until
// the last page has gone or Escape is pressed.  Sets no BIOS mode.
class TextPagesPart : public Program {
 public:
  void Main(Machine& pc, std::string_view commandTail) override;

 private:
  void RunWavingText(Machine& pc, runtime::FrameTimer& timer, runtime::ModeX& modex,
                     runtime::PlayerLink& link, TextBand& band, const EscapeKey& escape);
  // Shows the page drawn in this frame and copies the band to the top of the other.
  void FlipPages(Machine& pc, runtime::ModeX& modex, const TextBand& band);

  WaveCloth cloth_;
  uint16_t DrawPage = kFirstPage;
};

std::unique_ptr<Program> MakeProgram();

}  // namespace kalvero::parts::textpages
