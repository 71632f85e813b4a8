/*
 * Holds the caller up for a number of frames by counting retraces.
 */
#include "parts/title/wait_retraces.h"

#include "runtime/screen/video.h"

namespace kalvero::parts::title {

void WaitRetraces(runtime::Video& video, uint8_t n) {
  for (uint8_t i = 0; i < n; ++i) video.WaitRetrace();
}

}  // namespace kalvero::parts::title
