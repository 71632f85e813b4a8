#include "parts/emblem/emblem_model.h"

namespace kalvero::parts::emblem {

namespace {

// Sixteen outlines at z = 0; the same at z = 10 follow as points 17..32.
constexpr std::array<std::array<int16_t, 2>, 16> kOutline{{
    {-15, 20},
    {15, 20},
    {15, -20},
    {-15, -20},  // outer rectangle
    {-10, 15},
    {10, 15},
    {10, -15},
    {-10, -15},  // inner rectangle
    {0, 15},
    {10, 0},
    {0, -15},
    {-10, 0},  // outer diamond
    {0, 10},
    {5, 0},
    {0, -10},
    {-5, 0},  // inner diamond
}};

constexpr std::array<ModelPoint, kPointCount> MakePoints() {
  std::array<ModelPoint, kPointCount> points{};
  for (size_t i = 0; i < kOutline.size(); ++i) {
    points[i] = {kOutline[i][0], kOutline[i][1], 0};
    points[i + 16] = {kOutline[i][0], kOutline[i][1], 10};
  }
  return points;
}

}  // namespace

const std::array<ModelPoint, kPointCount> emblemPoints = MakePoints();

// clang-format off
const std::array<EmblemFace, kFaceCount> emblemFaces{{
    // Inner walls of the frame.
    {{5, 21, 24, 8}, 2, {{{5, 8, 24}, {5, 24, 21}}}},
    {{24, 23, 7, 8}, 2, {{{7, 8, 24}, {7, 24, 23}}}},
    {{7, 23, 22, 6}, 2, {{{7, 6, 23}, {6, 22, 23}}}},
    {{5, 6, 22, 21}, 2, {{{5, 6, 21}, {6, 22, 21}}}},
    // Inner walls of the diamond ring.
    {{13, 29, 32, 16}, 2, {{{13, 16, 29}, {16, 32, 29}}}},
    {{16, 32, 31, 15}, 2, {{{15, 16, 32}, {15, 32, 31}}}},
    {{14, 15, 31, 30}, 2, {{{15, 14, 31}, {14, 30, 31}}}},
    {{13, 14, 30, 29}, 2, {{{13, 14, 29}, {14, 30, 29}}}},
    // Outer walls of the diamond ring.
    {{9, 12, 28, 25}, 2, {{{9, 12, 25}, {12, 25, 28}}}},
    {{12, 11, 27, 28}, 2, {{{11, 12, 28}, {11, 27, 28}}}},
    {{10, 26, 27, 11}, 2, {{{11, 10, 27}, {10, 27, 26}}}},
    {{25, 26, 10, 9}, 2, {{{9, 10, 25}, {10, 25, 26}}}},
    // Outer walls of the frame.
    {{4, 20, 17, 1}, 2, {{{1, 4, 20}, {1, 17, 20}}}},
    {{4, 3, 19, 20}, 2, {{{3, 4, 20}, {3, 19, 20}}}},
    {{2, 18, 19, 3}, 2, {{{3, 2, 18}, {3, 19, 18}}}},
    {{17, 18, 2, 1}, 2, {{{1, 2, 17}, {2, 17, 18}}}},
    // Back, z = 10: the frame, then the ring.
    {{20, 19, 18, 17}, 16, {{{17, 18, 21}, {18, 21, 22}, {22, 18, 23}, {18, 23, 19},
                             {19, 20, 23}, {20, 23, 24}, {20, 24, 21}, {20, 17, 21},
                             {28, 32, 27}, {27, 31, 32}, {27, 31, 26}, {31, 26, 30},
                             {30, 25, 26}, {25, 29, 30}, {25, 29, 28}, {29, 28, 32}}}},
    // Front, z = 0.
    {{1, 2, 3, 4}, 16, {{{1, 2, 5}, {2, 5, 6}, {6, 2, 7}, {2, 7, 3},
                         {3, 4, 7}, {4, 7, 8}, {4, 8, 5}, {4, 1, 5},
                         {12, 16, 11}, {11, 15, 16}, {11, 15, 10}, {15, 10, 14},
                         {14, 9, 10}, {9, 13, 14}, {9, 13, 12}, {13, 12, 16}}}},
}};
// clang-format on

}  // namespace kalvero::parts::emblem
