#pragma once
#include <cstdint>

namespace kalvero::runtime {
class Video;
}

namespace kalvero::parts::title {

// Waits for the start of n vertical retraces; none for 0.
void WaitRetraces(runtime::Video& video, uint8_t n);

}  // namespace kalvero::parts::title
