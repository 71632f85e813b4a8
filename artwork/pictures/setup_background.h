#pragma once
#include <array>
#include <cstdint>

#include "runtime/screen/palette_table.h"

namespace kalvero::artwork::setup_background {

inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 200;
using PictureBytes = std::array<uint8_t, kPictureWidth * kPictureHeight>;
using runtime::PaletteBytes;

// Palette entries the screen relies on: the menu text shows in white 255, and
// 58 is the red of the small mark near the lower right that flashes on every
// menu change; 128 to 130 are set by the setup and appear nowhere in the picture.
inline constexpr uint8_t kFlashColour = 58;
inline constexpr uint8_t kWhiteColour = 255;

// The sound setup's background: a dusk over a gridded plain, dark behind the
// menu and the status line.  The setup carries it inside its program and makes
// it once, the same on every run.
const PictureBytes& BackgroundPicture();
// 6-bit red, green, blue per entry.
const PaletteBytes& BackgroundPalette();

}  // namespace kalvero::artwork::setup_background
