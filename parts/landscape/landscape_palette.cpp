/*
 * Builds the landscape's colour table by laying water, hill, sky and black ranges over a copy of
 * the standard palette. The table is made on the first call of LandscapePalette and shared by
 * later ones, so callers get a reference that stays valid.
 */
#include "parts/landscape/landscape_palette.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace kalvero::parts::landscape {

namespace {

struct Rgb {
  uint8_t red, green, blue;
};

// Entries 1..23.
constexpr std::array<Rgb, 23> kWater{{
    {23, 47, 63}, {21, 46, 62}, {20, 45, 61}, {19, 44, 60}, {18, 43, 59}, {17, 41, 58},
    {15, 40, 57}, {15, 39, 56}, {13, 38, 55}, {13, 38, 54}, {11, 36, 53}, {10, 35, 52},
    {9, 35, 51},  {8, 34, 50},  {8, 33, 49},  {7, 32, 48},  {6, 31, 47},  {5, 30, 46},
    {4, 29, 45},  {3, 28, 44},  {3, 27, 43},  {2, 26, 43},  {1, 26, 42},
}};

// Hill reds: the last entry of each red value from 16 up to 63.
constexpr uint8_t kFirstHillRed = 16;
// Each red fills the entries after the previous red's last one up to its own: 16 covers 24 to 33,
// 17 covers 34 to 36, and 63 has 135 alone. The values must rise, or a red would get no entry.
constexpr std::array<uint8_t, 48> kHillRedLastEntry{
    33,  36,  38,  40,  42,  44,  47,  49,  51,  53,  55,  58,  60,  62,  64,  66,
    68,  71,  73,  75,  77,  79,  82,  84,  86,  88,  90,  93,  95,  97,  99,  101,
    104, 106, 108, 110, 112, 115, 117, 119, 121, 123, 125, 128, 130, 132, 134, 135};

// Entries 144..207.
constexpr std::array<Rgb, 64> kSky{{
    {63, 58, 55}, {62, 57, 54}, {62, 57, 53}, {62, 56, 53}, {62, 56, 52}, {62, 55, 51},
    {61, 55, 51}, {61, 54, 50}, {61, 54, 49}, {61, 53, 49}, {61, 53, 48}, {60, 52, 48},
    {60, 52, 47}, {60, 51, 46}, {60, 51, 46}, {60, 51, 45}, {59, 50, 44}, {59, 50, 44},
    {59, 49, 43}, {59, 49, 42}, {58, 48, 42}, {58, 48, 41}, {58, 47, 41}, {58, 47, 40},
    {58, 46, 39}, {57, 46, 39}, {57, 46, 38}, {57, 45, 38}, {57, 45, 37}, {57, 44, 36},
    {56, 44, 36}, {56, 43, 35}, {56, 43, 35}, {56, 43, 34}, {56, 42, 34}, {55, 42, 33},
    {55, 41, 33}, {55, 41, 32}, {55, 41, 32}, {55, 40, 31}, {54, 40, 30}, {54, 39, 30},
    {54, 39, 29}, {54, 38, 29}, {54, 38, 28}, {53, 38, 28}, {53, 37, 27}, {53, 37, 27},
    {53, 36, 26}, {53, 36, 26}, {52, 36, 25}, {52, 35, 25}, {52, 35, 24}, {52, 34, 24},
    {51, 34, 23}, {51, 34, 23}, {51, 33, 22}, {51, 33, 22}, {51, 33, 21}, {50, 32, 21},
    {50, 32, 20}, {50, 31, 20}, {50, 31, 19}, {50, 31, 19},
}};

constexpr size_t kBlackFirst = 224;
constexpr size_t kBlackLast = 231;

// There is no range check: entry must be 0 to 255, the last one filling bytes 765 to 767.
void Put(runtime::PaletteBytes& table, size_t entry, Rgb c) {
  table[3 * entry] = c.red;
  table[3 * entry + 1] = c.green;
  table[3 * entry + 2] = c.blue;
}

runtime::PaletteBytes MakeLandscapePalette() {
  runtime::PaletteBytes table = runtime::kStandardPaletteTable;
  Put(table, 0, {0, 0, 0});
  for (size_t i = 0; i < kWater.size(); ++i) Put(table, kWaterFirst + i, kWater[i]);
  // Declared outside the loop so that it runs on from one red to the next, leaving no gap between
  // their ranges.
  size_t entry = kHillFirst;
  for (size_t i = 0; i < kHillRedLastEntry.size(); ++i) {
    const auto red = static_cast<uint8_t>(kFirstHillRed + i);
    for (; entry <= kHillRedLastEntry[i]; ++entry) Put(table, entry, {red, 0, 0});
  }
  // The last of the 64 colours lands on 144 + 63 = 207, which is kSkyTop.
  for (size_t i = 0; i < kSky.size(); ++i) Put(table, kSkyHorizon + i, kSky[i]);
  for (size_t e = kBlackFirst; e <= kBlackLast; ++e) Put(table, e, {0, 0, 0});
  return table;
}

}  // namespace

const runtime::PaletteBytes& LandscapePalette() {
  static const runtime::PaletteBytes table = MakeLandscapePalette();
  return table;
}

}  // namespace kalvero::parts::landscape
