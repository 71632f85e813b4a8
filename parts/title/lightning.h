#pragma once
#include <cstdint>

namespace kalvero::runtime {
class RandomGenerator;
class Video;
}  // namespace kalvero::runtime

namespace kalvero::parts::title {

// A lightning bolt straight into the video memory: segments of random length
// and bend from (x, y) down until one ends at or below row yEnd, with a
// branch off one segment in five.  Each segment is three lines side by side,
// a core between two glow lines.
void Lightning(runtime::Video& video, runtime::RandomGenerator& random, int16_t x, int16_t y,
               int16_t yEnd, uint8_t glowColour, uint8_t coreColour);

}  // namespace kalvero::parts::title
