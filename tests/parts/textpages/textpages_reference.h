#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <string_view>
#include <vector>

#include "artwork/fonts/fonts.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/text/bitmap_font.h"
#include "tests/support/unchained_reference.h"

namespace kalvero::testing {

// The waving text pages written out from their description.

inline int RoundHalfAway(double v) {
  return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
}

inline int ReferenceWave(int i) {
  return RoundHalfAway(10 * std::sin(4 * std::numbers::pi * i / 255));
}

struct ClothGrid {
  int x[18][6];
  int y[18][6];
};

// Before the note bumps.
inline ClothGrid ReferenceGrid(int gridPhase, int wavePhase) {
  ClothGrid g{};
  for (int p = 0; p < 18; ++p) {
    for (int q = 0; q < 6; ++q) {
      g.x[p][q] = ReferenceWave((gridPhase * p + wavePhase + gridPhase * q) % 255) + 20 * p - 10;
      g.y[p][q] = ReferenceWave((4 * p + wavePhase + gridPhase * q + q) % 255) + 20 * q + 85;
    }
  }
  return g;
}

// The cloth of one frame: column after column, each from its bottom row of
// cells up, row q of cells in colour 157 - q.
inline void DrawReferenceCloth(UnchainedMemory& memory, const ClothGrid& g, uint16_t page) {
  for (int p = 0; p <= 16; ++p) {
    for (int q = 4; q >= 0; --q) {
      const auto colour = static_cast<uint8_t>(157 - q);
      memory.Triangle(g.x[p][q], g.y[p][q], g.x[p + 1][q], g.y[p + 1][q], g.x[p][q + 1],
                      g.y[p][q + 1], colour, page);
      memory.Triangle(g.x[p + 1][q], g.y[p + 1][q], g.x[p + 1][q + 1], g.y[p + 1][q + 1],
                      g.x[p][q + 1], g.y[p][q + 1], colour, page);
    }
  }
}

inline constexpr int kBandBytes = 320 * 98;

inline uint8_t ReferenceStripeColour(int row) {
  return static_cast<uint8_t>(150 + row / 14);
}

// Pages of the band composed on a machine of their own: the stripes, then
// the four lines drawn with the part's font, 17 pixels a character.
class BandPages {
 public:
  BandPages() {
    font_.LoadFont(record_, artwork::fonts::kTextPagesFont);
    scratch_ = pc_.dos().Allocate((kBandBytes + 15) / 16).value;
  }

  std::vector<uint8_t> Stripes() const {
    std::vector<uint8_t> band(kBandBytes);
    for (int i = 0; i < kBandBytes; ++i)
      band[static_cast<size_t>(i)] = ReferenceStripeColour(i / 320);
    return band;
  }

  // The band of the page whose first line is `topLine`, with `lines` the
  // table of 156 lines.
  template <typename Lines>
  std::vector<uint8_t> Page(const Lines& lines, int topLine) {
    std::vector<uint8_t> band = Stripes();
    pc_.memory().WriteBlock({scratch_, 0}, band.data(), band.size());
    for (int s = 0; s < 4; ++s) {
      const int line = topLine + s;
      if (line > 156) continue;
      font_.DrawText({scratch_, static_cast<uint16_t>(7360 * s)}, 320, record_, 1,
                     std::string_view(lines[static_cast<size_t>(line - 1)]));
    }
    pc_.memory().ReadBlock({scratch_, 0}, band.data(), band.size());
    return band;
  }

 private:
  Machine pc_;
  runtime::BitmapFont font_{pc_};
  runtime::FontRecord record_;
  uint16_t scratch_ = 0;
};

// What TextBuffer holds frame after frame: the page stands for 49 frames,
// is wiped two rows a slot a frame, the next page is composed, and its
// lines come in from the bottom two rows a frame, every 74 frames.
template <typename Lines>
class BandSequence {
 public:
  explicit BandSequence(const Lines& lines) : lines_(lines), shown(pages_.Page(lines, 1)) {}

  void Frame() {
    ++frame;
    const int step = (frame - 1) % 74 + 1;
    if (step >= 50 && step <= 61) {
      const int n = step - 50;
      for (int s = 0; s < 4; ++s) {
        for (int row : {23 * s + 2 * n, 23 * s + 2 * n + 1}) {
          std::fill_n(shown.begin() + row * 320, 320, ReferenceStripeColour(row));
        }
      }
    } else if (step == 62) {
      topLine += 4;
      next_ = pages_.Page(lines_, topLine);
      shown = pages_.Stripes();
    } else if (step >= 63 && step <= 73) {
      const int n = 20 - 2 * (step - 63);
      for (int s = 0; s < 4; ++s) {
        const auto from = static_cast<size_t>((23 * s + n) * 320);
        std::copy_n(next_.begin() + static_cast<std::ptrdiff_t>(from), 640,
                    shown.begin() + static_cast<std::ptrdiff_t>(from));
      }
    }
  }

  int frame = 0;
  int topLine = 1;

 private:
  const Lines& lines_;
  BandPages pages_;
  std::vector<uint8_t> next_;

 public:
  std::vector<uint8_t> shown;
};

}  // namespace kalvero::testing
