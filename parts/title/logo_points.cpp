#include "parts/title/logo_points.h"

#include <string_view>

namespace kalvero::parts::title {

namespace {

// QUINTAVARELLE, one character a grid column (x = -58 + 2 * column), the rows
// from y = 12 down to y = -8.  A column is 2 units and a row 4, so the letters
// are narrow, and a one-column gap between them shows as wide as a row's.
constexpr std::array<std::string_view, 6> kLetterRows{
    ".##..#..#.#.#...#.###..##..#...#..##..###..###.#...#...###",
    "#..#.#..#.#.##..#..#..#..#.#...#.#..#.#..#.#...#...#...#..",
    "#..#.#..#.#.#.#.#..#..#..#.#...#.#..#.#..#.##..#...#...##.",
    "#..#.#..#.#.#.#.#..#..####..#.#..####.###..#...#...#...#..",
    ".##..#..#.#.#..##..#..#..#...#...#..#.#.#..#...#...#...#..",
    "...#..##..#.#...#..#..#..#...#...#..#.#..#.###.###.###.###",
};
constexpr int16_t kLeftX = -58;
constexpr int16_t kTopY = 12;

constexpr std::array<LogoPoint, kLogoPointCount> BuildPoints() {
  std::array<LogoPoint, kLogoPointCount> points{};
  size_t n = 0;
  for (size_t column = 0; column < kLetterRows[0].size(); ++column) {
    for (size_t row = 0; row < kLetterRows.size(); ++row) {
      if (kLetterRows[row][column] != '#') continue;
      points[n++] = {static_cast<int16_t>(kLeftX + 2 * static_cast<int>(column)),
                     static_cast<int16_t>(kTopY - 4 * static_cast<int>(row)), 0};
    }
  }
  return points;
}

constexpr size_t CountDots() {
  size_t n = 0;
  for (std::string_view row : kLetterRows) {
    for (char c : row) n += c == '#';
  }
  return n;
}

static_assert(CountDots() == kLogoPointCount, "the letters must have 143 dots");
static_assert(kLetterRows[0].size() == 58, "x runs from -58 to 56");

constexpr std::array<LogoPoint, kLogoPointCount> kPoints = BuildPoints();

}  // namespace

const std::array<LogoPoint, kLogoPointCount>& LogoPoints() {
  return kPoints;
}

}  // namespace kalvero::parts::title
