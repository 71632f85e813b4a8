#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

#include "parts/emblem/emblem_stage.h"
#include "platform/machine.h"
#include "platform/player/scripted_player.h"
#include "platform/ports.h"
#include "platform/vga.h"
#include "runtime/geometry/geometry.h"
#include "runtime/modex/modex.h"
#include "runtime/modex/planar_pages.h"
#include "runtime/player/player_link.h"

namespace kalvero::testing {

// A background in colours 0..63 that changes every three pixels, so each
// plane of a 4-pixel column holds its own values.
inline uint8_t BackgroundPixel(int x, int y) {
  return static_cast<uint8_t>((x / 3 * 5 + y * 3) % 64);
}

// The same as a stored picture: runs of one colour (at most 63), the marker,
// and a palette of 8-bit components.
inline std::vector<uint8_t> StoredBackground() {
  std::vector<uint8_t> out;
  for (int y = 0; y < 200; ++y) {
    int x = 0;
    while (x < 320) {
      const uint8_t c = BackgroundPixel(x, y);
      int end = x;
      while (end < 320 && end - x < 63 && BackgroundPixel(end, y) == c) ++end;
      out.push_back(static_cast<uint8_t>(0xC0 | (end - x)));
      out.push_back(c);
      x = end;
    }
  }
  out.push_back(12);
  for (int i = 0; i < 256; ++i) {
    out.push_back(static_cast<uint8_t>(i * 4));
    out.push_back(static_cast<uint8_t>(i * 2 + 1));
    out.push_back(static_cast<uint8_t>(255 - i * 4));
  }
  return out;
}

// The 6-bit DAC colour the stored palette gives entry i.
inline std::array<uint8_t, 3> BackgroundColour(int i) {
  return {static_cast<uint8_t>(((i * 4) & 0xFF) >> 2),
          static_cast<uint8_t>(((i * 2 + 1) & 0xFF) >> 2),
          static_cast<uint8_t>(((255 - i * 4) & 0xFF) >> 2)};
}

// A KALVERO.EXE with the background at 478557, long enough for the 58660
// bytes the part reads.
inline void WriteEmblemContainer(const std::filesystem::path& dir) {
  std::vector<uint8_t> bytes(478557, 0x5A);
  const std::vector<uint8_t> picture = StoredBackground();
  bytes.insert(bytes.end(), picture.begin(), picture.end());
  bytes.resize(std::max<size_t>(bytes.size(), 478557 + 58660 + 64), 0xA5);
  std::ofstream(dir / "KALVERO.EXE", std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

inline uint8_t PagePixel(Machine& pc, uint16_t page, int x, int y) {
  return pc.vga().plane(x & 3, static_cast<uint16_t>(page + y * 80 + x / 4));
}

// Pixels of the page that differ from the background, with their bounds.
struct PageDifference {
  int count = 0;
  int minX = 320, maxX = -1, minY = 200, maxY = -1;
};
inline PageDifference DifferenceFromBackground(Machine& pc, uint16_t page) {
  PageDifference d;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (PagePixel(pc, page, x, y) == BackgroundPixel(x, y)) continue;
      ++d.count;
      d.minX = std::min(d.minX, x);
      d.maxX = std::max(d.maxX, x);
      d.minY = std::min(d.minY, y);
      d.maxY = std::max(d.maxY, y);
    }
  }
  return d;
}

// A machine in the part's screen mode with the background in plane order and
// on both pages, under a scripted player that sets nothing by itself.
class EmblemRig {
 public:
  static constexpr uint16_t kPlanarSegment = 0x3000;

  EmblemRig() {
    parts::emblem::SetEmblemScreenMode(modeX);
    for (int p = 0; p < 4; ++p) {
      for (int k = 0; k < 16000; ++k) {
        pc.memory().Write8({kPlanarSegment, static_cast<uint16_t>(16000 * p + k)},
                           BackgroundPixel(4 * (k % 80) + p, k / 80));
      }
    }
    stage.planarBackground = kPlanarSegment;
    pages.CopyPlanarToPage(kPlanarSegment, parts::emblem::kFirstPage);
    pages.CopyPlanarToPage(kPlanarSegment, parts::emblem::kSecondPage);
    player.Install();
    link.PlayerDetect();
  }

  // Sets sync byte `index` to `value` half a monitor frame after the
  // (frames - 1)-th vertical retrace from now begins, so that a scene starting
  // now, one frame per retrace, sees it after its frame number `frames`
  // (2 or more).
  void SetSyncForFrames(int frames, uint8_t index, uint8_t value) {
    int64_t n = 0;
    while (Vga::RetraceStart(n) <= pc.Now()) ++n;
    const VirtualTime at = Vga::RetraceStart(n + frames - 2) + Vga::FrameStart(1) / 2;
    pc.events().Schedule(
        at, [this, index, value](VirtualTime) { player.resident().Set(index, value); });
  }

  Machine pc;
  runtime::Geometry geometry{pc};
  runtime::ModeX modeX{pc, runtime::ModeX::Build::kSetMode13First};
  runtime::PlanarPages pages{pc};
  parts::emblem::EmblemStage stage{pc, geometry, modeX, pages};
  player::ScriptedPlayer player{pc, player::PlayerScript{}};
  runtime::PlayerLink link{pc};
};

}  // namespace kalvero::testing
