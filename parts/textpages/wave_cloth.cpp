/*
 * Builds a waving grid of points, bumps it with the music and paints it as filled triangles.
 * BuildWaveTable must run before the first grid, since BuildGrid takes both coordinates from its
 * table. Each frame then runs BuildGrid, ApplyNoteBumps and DrawCloth in that order, passing the
 * points on through GridX and GridY. The caller advances WavePhase and GridPhase.
 */
#include "parts/textpages/wave_cloth.h"

#include <cmath>
#include <numbers>

#include "platform/machine.h"
#include "platform/player/shared_block.h"
#include "runtime/modex/modex.h"
#include "runtime/player/player_link.h"

namespace kalvero::parts::textpages {

namespace {
constexpr uint16_t kWavePeriod = 255;  // entry 255 is never read
constexpr int16_t kColumnSpacing = 20;
constexpr int16_t kRowSpacing = 20;
// Columns run from -10 to 330, so a wave of the default amplitude 10 never pulls a side edge into
// the 320-pixel screen.
constexpr int16_t kLeft = -10;
constexpr int16_t kTop = 85;
constexpr int8_t kNoteBump = 8;
constexpr int8_t kDeepestSink = -5;
constexpr uint16_t kValuePerColumn = 100;
}  // namespace

void WaveCloth::BuildWaveTable() {
  for (int i = 0; i < 256; ++i) {
    const double wave = WaveAmplitude * std::sin(4 * std::numbers::pi * i / 255);
    WaveTable[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(wave));
  }
}

void WaveCloth::BuildGrid() {
  const uint16_t g = GridPhase;
  const uint16_t t = WavePhase;
  for (uint16_t p = 0; p < kClothColumns; ++p) {
    for (uint16_t q = 0; q < kClothRows; ++q) {
      // With GridPhase 155 and WavePhase 0, point (2, 1) gets index 465 % 255 = 210, wave -8, so X
      // = -8 + 40 - 10 = 22.
      const auto xIndex =
          static_cast<uint16_t>(static_cast<uint16_t>(g * p + t + g * q) % kWavePeriod);
      const auto yIndex =
          static_cast<uint16_t>(static_cast<uint16_t>(4 * p + t + g * q + q) % kWavePeriod);
      GridX[p][q] = static_cast<int16_t>(WaveTable[xIndex] + kColumnSpacing * p + kLeft);
      GridY[p][q] = static_cast<int16_t>(WaveTable[yIndex] + kRowSpacing * q + kTop);
    }
  }
}

// Needs a fresh grid from BuildGrid, or bumps would add up in GridY. A height runs 8, 7 and so on
// to -5, then restarts at 0, so a silent channel keeps bobbing.
void WaveCloth::ApplyNoteBumps(Machine& pc, runtime::PlayerLink& link) {
  for (uint16_t c = 1; c <= kMusicChannels; ++c) {
    if (link.PlayerTakeNoteFlag(c)) {
      const uint16_t value =
          pc.memory().Read16(link.PlayerBlock() + player::block::ChannelValue(c));
      // A value of 1800 or more names no column: the last one takes it.
      const auto column = static_cast<uint16_t>(value / kValuePerColumn);
      BumpColumn[c] = column < kClothColumns ? column : static_cast<uint16_t>(kClothColumns - 1);
      BumpHeight[c] = kNoteBump;
    } else if (BumpHeight[c] <= kDeepestSink) {
      BumpHeight[c] = 0;
    } else {
      BumpHeight[c] = static_cast<int8_t>(BumpHeight[c] - 1);
    }
    int16_t& y = GridY[BumpColumn[c]][c];
    y = static_cast<int16_t>(y - BumpHeight[c]);
  }
}

void WaveCloth::DrawCloth(runtime::ModeX& modex, uint16_t drawPage) const {
  for (int p = 0; p < kClothColumns - 1; ++p) {
    // Upper cells are painted last and cover lower ones where they overlap.
    for (int q = kClothRows - 2; q >= 0; --q) {
      const auto colour = static_cast<uint16_t>(kTopClothColour - q);
      const auto& x = GridX;
      const auto& y = GridY;
      modex.ModeXFillTriangle(x[p][q], y[p][q], x[p + 1][q], y[p + 1][q], x[p][q + 1], y[p][q + 1],
                              colour, drawPage);
      modex.ModeXFillTriangle(x[p + 1][q], y[p + 1][q], x[p + 1][q + 1], y[p + 1][q + 1],
                              x[p][q + 1], y[p][q + 1], colour, drawPage);
    }
  }
}

}  // namespace kalvero::parts::textpages
