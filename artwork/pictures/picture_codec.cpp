/*
 * Encodes pictures to an exact byte count and reads them back. Encoding splits each row into spans
 * of one colour, adds up their cheapest costs, then hands the surplus bytes to spans from the top
 * left onwards until the wanted size is met. The cost functions and the emitter must agree on what
 * a span can cost, or the output misses its size. Decoding leaves the pixel stream to the
 * runtime's decoder and adds the palette.
 */
#include "artwork/pictures/picture_codec.h"

#include <algorithm>

namespace kalvero::artwork {
namespace {

struct Span {
  std::uint8_t colour;
  int length;
};

bool CanBeSingle(std::uint8_t colour) {
  return colour < kLastSingleCode;
}

// Fewest bytes for a span: two per full run of 63, then one byte for a lone leftover pixel if its
// colour allows it, else two. So 64 pixels cost 3 bytes, or 4 for a colour that needs a run.
int MinimalCost(int pixels, bool single) {
  const int fullRuns = pixels / kMaxRun;
  const int rest = pixels % kMaxRun;
  const int restCost = rest == 0 ? 0 : (rest == 1 && single ? 1 : 2);
  return 2 * fullRuns + restCost;
}

// Every cost between the minimum and two bytes a pixel can be reached; colours that
// cannot be single pixels only move in steps of one 2-byte run.
bool Reachable(int pixels, int cost, bool single) {
  if (pixels == 0) return cost == 0;
  if (cost < MinimalCost(pixels, single) || cost > 2 * pixels) return false;
  return single || cost % 2 == 0;
}

// The cost must be reachable for the span, or the search for a run length finds no answer. Single
// pixels go first while the rest can still use up the bytes exactly: 5 pixels in 4 bytes become
// two singles and a run of 3.
void EmitSpan(const Span& span, int cost, std::vector<std::uint8_t>& out) {
  const bool single = CanBeSingle(span.colour);
  int pixels = span.length;
  while (pixels > 0) {
    if (single && Reachable(pixels - 1, cost - 1, single)) {
      out.push_back(span.colour);
      pixels -= 1;
      cost -= 1;
      continue;
    }
    // Starts with the longest run and shortens it until the remaining pixels can absorb the
    // remaining bytes. For a colour that needs runs, 5 pixels in 6 bytes become runs of 3, 1 and
    // 1.
    int run = std::min(pixels, kMaxRun);
    while (!Reachable(pixels - run, cost - 2, single)) --run;
    out.push_back(static_cast<std::uint8_t>(kLastSingleCode + run));
    out.push_back(span.colour);
    pixels -= run;
    cost -= 2;
  }
}

// Spans stop at the row's end, so no run crosses into the next row.
std::vector<Span> RowSpans(const Picture& picture, int y) {
  std::vector<Span> spans;
  for (int x = 0; x < kPictureWidth; ++x) {
    const std::uint8_t colour = picture.At(x, y);
    if (!spans.empty() && spans.back().colour == colour) {
      ++spans.back().length;
    } else {
      spans.push_back({colour, 1});
    }
  }
  return spans;
}

std::size_t MinimalStreamSize(const Picture& picture) {
  std::size_t size = 0;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (const Span& span : RowSpans(picture, y)) {
      size += static_cast<std::size_t>(MinimalCost(span.length, CanBeSingle(span.colour)));
    }
  }
  return size;
}

}  // namespace

PictureTooLarge::PictureTooLarge(std::size_t bestSize, std::size_t wantedSize)
    : std::runtime_error("best encoding is " + std::to_string(bestSize) +
                         " bytes, more than the stored size " + std::to_string(wantedSize)),
      best(bestSize),
      wanted(wantedSize) {}

std::size_t BestStoredSize(const Picture& picture) {
  return MinimalStreamSize(picture) + kPictureTrailerBytes;
}

std::vector<std::uint8_t> EncodePicture(const Picture& picture, std::size_t storedSize) {
  const std::size_t best = BestStoredSize(picture);
  // Must precede the subtraction, which is unsigned and would wrap.
  if (best > storedSize) throw PictureTooLarge(best, storedSize);
  std::size_t extra = storedSize - best;

  std::vector<std::uint8_t> out;
  out.reserve(storedSize);
  for (int y = 0; y < kPictureHeight; ++y) {
    for (const Span& span : RowSpans(picture, y)) {
      const bool single = CanBeSingle(span.colour);
      const int minimal = MinimalCost(span.length, single);
      std::size_t grow =
          std::min<std::size_t>(extra, static_cast<std::size_t>(2 * span.length - minimal));
      // An odd byte cannot be spent on a colour that needs runs; it stays in extra for a later
      // span.
      if (!single) grow &= ~std::size_t{1};
      EmitSpan(span, minimal + static_cast<int>(grow), out);
      extra -= grow;
    }
  }
  // Bytes remain when every span is at two bytes a pixel, or when an odd one met no later span
  // able to take it.
  if (extra != 0) {
    throw std::length_error("picture cannot grow by the last " + std::to_string(extra) +
                            " byte(s) to " + std::to_string(storedSize));
  }
  out.push_back(kPictureMarker);
  out.insert(out.end(), picture.palette.begin(), picture.palette.end());
  return out;
}

std::optional<DecodedPicture> DecodePicture(std::span<const std::uint8_t> data) {
  DecodedPicture decoded;
  const runtime::DecodedPicture image = runtime::DecodePicture(
      data, std::span<std::uint8_t, kPicturePixels>(decoded.picture.pixels.data(), kPicturePixels));
  if (!image.complete()) return std::nullopt;
  const std::size_t paletteStart = image.streamBytes + 1;  // the marker is skipped unexamined
  // Longer data is accepted; storedSize tells the caller where the picture ends.
  if (data.size() < paletteStart + kPaletteBytes) return std::nullopt;
  std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(paletteStart), kPaletteBytes,
              decoded.picture.palette.begin());
  decoded.storedSize = paletteStart + kPaletteBytes;
  return decoded;
}

}  // namespace kalvero::artwork
