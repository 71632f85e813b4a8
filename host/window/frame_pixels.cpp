#include "host/window/frame_pixels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace kalvero::host {

namespace {
constexpr int kTextCellWidth = 9;
constexpr int kCaptureCellWidth = 8;

bool HasPicture(const Frame& frame) {
  return frame.width > 0 && frame.height > 0 &&
         frame.pixels.size() >=
             static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height);
}

// The frame column each capture column shows.
std::array<int, kCaptureWidth> CaptureColumns(const Frame& frame) {
  const bool text = frame.width == kCaptureWidth / kCaptureCellWidth * kTextCellWidth;
  std::array<int, kCaptureWidth> column{};
  for (int x = 0; x < kCaptureWidth; ++x) {
    column[x] = text ? x / kCaptureCellWidth * kTextCellWidth + x % kCaptureCellWidth
                     : x * frame.width / kCaptureWidth;
  }
  return column;
}

const uint8_t* CaptureRow(const Frame& frame, int y) {
  return &frame.pixels[static_cast<size_t>(y * frame.height / kCaptureHeight) *
                       static_cast<size_t>(frame.width)];
}

// BT.709 in TV range as 15-bit fixed point, each coefficient rounded to the
// nearest: luma 219/255 and chroma 224/255 of the full-range weights.
constexpr int kYuvShift = 15;
constexpr int Fixed(double k) {
  const double scaled = k * (1 << kYuvShift);
  return static_cast<int>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}
constexpr double kKr = 0.2126, kKb = 0.0722, kKg = 1 - kKr - kKb;
constexpr double kLumaRange = 219.0 / 255, kChromaRange = 224.0 / 255;
constexpr int kRy = Fixed(kLumaRange * kKr), kGy = Fixed(kLumaRange * kKg),
              kBy = Fixed(kLumaRange * kKb);
constexpr int kRu = Fixed(-kChromaRange * kKr / (2 * (1 - kKb))),
              kGu = Fixed(-kChromaRange * kKg / (2 * (1 - kKb))), kBu = Fixed(kChromaRange / 2);
constexpr int kRv = Fixed(kChromaRange / 2), kGv = Fixed(-kChromaRange * kKg / (2 * (1 - kKr))),
              kBv = Fixed(-kChromaRange * kKb / (2 * (1 - kKr)));

// ffmpeg rounds twice: to 6 fractional bits from the weighted sum, then to
// whole levels.  A chroma sample of two pixels rounds their sum the same way.
constexpr uint8_t LevelOf(int sixths) {
  return static_cast<uint8_t>((sixths + 32) >> 6);
}
constexpr uint8_t Luma(int sum) {
  return LevelOf((sum + (16 << kYuvShift) + (1 << (kYuvShift - 7))) >> (kYuvShift - 6));
}
constexpr uint8_t ChromaOfTwo(int sumOfTwo) {
  return LevelOf((sumOfTwo + (256 << kYuvShift) + (1 << (kYuvShift - 6))) >> (kYuvShift - 5));
}

// Each colour index's Y, and its weighted sums for U and V.
struct YuvPalette {
  std::array<uint8_t, 256> y;
  std::array<int32_t, 256> u, v;
};
YuvPalette YuvPaletteOf(const Frame& frame) {
  YuvPalette p;
  for (int i = 0; i < 256; ++i) {
    const int r = DacTo8Bit(frame.dac[i * 3]), g = DacTo8Bit(frame.dac[i * 3 + 1]),
              b = DacTo8Bit(frame.dac[i * 3 + 2]);
    p.y[i] = Luma(kRy * r + kGy * g + kBy * b);
    p.u[i] = kRu * r + kGu * g + kBu * b;
    p.v[i] = kRv * r + kGv * g + kBv * b;
  }
  return p;
}
}  // namespace

std::array<uint32_t, 256> PaletteArgb(const Frame& frame) {
  return frame.PaletteArgb();
}

void FrameToArgb(const Frame& frame, std::span<uint32_t> out) {
  const std::array<uint32_t, 256> palette = frame.PaletteArgb();
  LookUpColours(frame.pixels.data(), std::min(out.size(), frame.pixels.size()), palette.data(),
                out.data());
}

namespace {

// How a row of colours spreads over the place: target pixel x shows source
// column column[x].  Where every run of 8 target pixels shows at most 8
// source columns (the picture is not shrunk), each run is one permute of 8
// colours from `base`.
struct Spread {
  int sourceW = 0, placeW = 0;
  std::vector<int> column;
  std::vector<int> base;             // per run of 8: its first source column
  std::vector<int32_t> permutation;  // per pixel: its column less its run's base
  int runs = 0;                      // the first runs * 8 pixels go by permutes

  Spread() = default;
  Spread(int sourceWidth, int placeWidth)
      : sourceW(sourceWidth), placeW(placeWidth), column(static_cast<size_t>(placeWidth)) {
    for (int x = 0; x < placeW; ++x) {
      column[static_cast<size_t>(x)] = static_cast<int>(static_cast<int64_t>(x) * sourceW / placeW);
    }
    if (placeW < sourceW) return;
    runs = placeW / 8;
    base.resize(static_cast<size_t>(runs));
    permutation.resize(static_cast<size_t>(runs) * 8);
    for (int r = 0; r < runs; ++r) {
      base[static_cast<size_t>(r)] = column[static_cast<size_t>(8 * r)];
      for (int i = 0; i < 8; ++i) {
        const size_t x = static_cast<size_t>(8 * r + i);
        permutation[x] = column[x] - base[static_cast<size_t>(r)];
      }
    }
  }
};

void SpreadRowPortable(const uint32_t* colours, const Spread& spread, int from, int placeW,
                       uint32_t* out) {
  for (int x = from; x < placeW; ++x) out[x] = colours[spread.column[static_cast<size_t>(x)]];
}

#if defined(__x86_64__) || defined(__i386__)
// Reads up to 7 colours past the row's last; the caller leaves room.
__attribute__((target("avx2"))) void SpreadRowAvx2(const uint32_t* colours, const Spread& spread,
                                                   int placeW, uint32_t* out) {
  for (int r = 0; r < spread.runs; ++r) {
    const __m256i from = _mm256_loadu_si256(
        reinterpret_cast<const __m256i*>(colours + spread.base[static_cast<size_t>(r)]));
    const __m256i order =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(spread.permutation.data() + 8 * r));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8 * r),
                        _mm256_permutevar8x32_epi32(from, order));
  }
  SpreadRowPortable(colours, spread, 8 * spread.runs, placeW, out);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

void SpreadRow(const uint32_t* colours, const Spread& spread, int placeW, uint32_t* out) {
#if defined(__x86_64__) || defined(__i386__)
  if (spread.runs > 0 && HasAvx2()) {
    SpreadRowAvx2(colours, spread, placeW, out);
    return;
  }
#endif
  SpreadRowPortable(colours, spread, 0, placeW, out);
}

}  // namespace

RowSpan ScaleFrame(const Frame& frame, const std::array<uint32_t, 256>& palette, uint32_t* target,
                   int pitch, int placeX, int placeY, int placeW, int placeH, int rowBegin,
                   int rowEnd) {
  rowBegin = std::max(rowBegin, 0);
  rowEnd = std::min(rowEnd, frame.height);
  if (placeW <= 0 || placeH <= 0 || frame.width <= 0 || rowBegin >= rowEnd ||
      frame.pixels.size() < static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
    return {};
  }
  // Kept from call to call: the window draws the same place frame after frame.
  thread_local Spread spread;
  if (spread.sourceW != frame.width || spread.placeW != placeW)
    spread = Spread(frame.width, placeW);
  // Target row y shows source row y * height / placeH (rounded down).
  auto firstShowing = [&](int row) {
    return static_cast<int>((static_cast<int64_t>(row) * placeH + frame.height - 1) / frame.height);
  };
  RowSpan span{firstShowing(rowBegin), firstShowing(rowEnd)};
  // The rows' colours first, in one lookup, then spread over the place; room
  // after them for a permute's reach.
  constexpr size_t kReach = 8;
  const size_t from = static_cast<size_t>(rowBegin) * static_cast<size_t>(frame.width);
  const size_t count = static_cast<size_t>(rowEnd - rowBegin) * static_cast<size_t>(frame.width);
  thread_local std::vector<uint32_t> colours;
  colours.resize(count + kReach);
  LookUpColours(&frame.pixels[from], count, palette.data(), colours.data());
  int drawnRow = -1;
  const uint32_t* drawn = nullptr;
  for (int y = span.first; y < span.last; ++y) {
    int sourceRow = static_cast<int>(static_cast<int64_t>(y) * frame.height / placeH);
    uint32_t* out = target + static_cast<ptrdiff_t>(placeY + y) * pitch + placeX;
    if (sourceRow == drawnRow) {
      std::memcpy(out, drawn, static_cast<size_t>(placeW) * sizeof(uint32_t));
      continue;
    }
    SpreadRow(
        &colours[static_cast<size_t>(sourceRow - rowBegin) * static_cast<size_t>(frame.width)],
        spread, placeW, out);
    drawnRow = sourceRow;
    drawn = out;
  }
  return span;
}

void FrameToCaptureRgb(const Frame& frame, std::span<uint8_t> out) {
  if (out.size() < static_cast<size_t>(kCaptureWidth) * kCaptureHeight * 3) return;
  auto palette = PaletteArgb(frame);
  if (!HasPicture(frame)) {
    std::fill(out.begin(), out.end(), 0);
    return;
  }
  const auto sourceColumn = CaptureColumns(frame);
  uint8_t* p = out.data();
  for (int y = 0; y < kCaptureHeight; ++y) {
    const uint8_t* row = CaptureRow(frame, y);
    for (int x = 0; x < kCaptureWidth; ++x) {
      uint32_t c = palette[row[sourceColumn[x]]];
      *p++ = static_cast<uint8_t>(c >> 16);
      *p++ = static_cast<uint8_t>(c >> 8);
      *p++ = static_cast<uint8_t>(c);
    }
  }
}

void FrameToCaptureYuv(const Frame& frame, std::span<uint8_t> out) {
  if (out.size() < kCaptureYuvBytes) return;
  constexpr int kChromaWidth = kCaptureWidth / 2, kChromaHeight = kCaptureHeight / 2;
  uint8_t* lumaPlane = out.data();
  uint8_t* uPlane = lumaPlane + size_t{kCaptureWidth} * kCaptureHeight;
  uint8_t* vPlane = uPlane + size_t{kChromaWidth} * kChromaHeight;
  if (!HasPicture(frame)) {
    // Black, as the RGB capture draws it.
    std::fill(lumaPlane, uPlane, Luma(0));
    std::fill(uPlane, out.data() + kCaptureYuvBytes, ChromaOfTwo(0));
    return;
  }
  const YuvPalette palette = YuvPaletteOf(frame);
  if (frame.width * 2 == kCaptureWidth && frame.height * 2 == kCaptureHeight) {
    // Each pixel a 2 x 2 block: one chroma sample, four equal luma ones.
    for (int y = 0; y < frame.height; ++y) {
      const uint8_t* row = &frame.pixels[static_cast<size_t>(y) * frame.width];
      uint8_t* luma = lumaPlane + static_cast<size_t>(2 * y) * kCaptureWidth;
      uint8_t* u = uPlane + static_cast<size_t>(y) * kChromaWidth;
      uint8_t* v = vPlane + static_cast<size_t>(y) * kChromaWidth;
      for (int x = 0; x < frame.width; ++x) {
        const uint8_t index = row[x];
        luma[2 * x] = luma[2 * x + 1] = palette.y[index];
        u[x] = ChromaOfTwo(2 * palette.u[index]);
        v[x] = ChromaOfTwo(2 * palette.v[index]);
      }
      std::memcpy(luma + kCaptureWidth, luma, kCaptureWidth);
    }
    return;
  }
  const auto sourceColumn = CaptureColumns(frame);
  for (int y = 0; y < kCaptureHeight; ++y) {
    const uint8_t* row = CaptureRow(frame, y);
    uint8_t* luma = lumaPlane + static_cast<size_t>(y) * kCaptureWidth;
    for (int x = 0; x < kCaptureWidth; ++x) luma[x] = palette.y[row[sourceColumn[x]]];
    // The chroma of a block comes from its lower row.
    if (y % 2 == 0) continue;
    uint8_t* u = uPlane + static_cast<size_t>(y / 2) * kChromaWidth;
    uint8_t* v = vPlane + static_cast<size_t>(y / 2) * kChromaWidth;
    for (int x = 0; x < kChromaWidth; ++x) {
      const uint8_t left = row[sourceColumn[2 * x]], right = row[sourceColumn[2 * x + 1]];
      u[x] = ChromaOfTwo(palette.u[left] + palette.u[right]);
      v[x] = ChromaOfTwo(palette.v[left] + palette.v[right]);
    }
  }
}

}  // namespace kalvero::host
