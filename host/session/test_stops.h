#pragma once
#include <deque>
#include <optional>

#include "platform/clock.h"

namespace kalvero::host {

// A test's hook into a run in a window: KALVERO_STOP_AT lists virtual
// seconds from the first picture the window shows ("2,5.5,9"), and at the
// first frame start at or after each the whole process stops itself
// (SIGSTOP) until the test lets it go on (SIGCONT), as a desktop's hiccup
// would, but at a moment the test knows.  A list that does not read as
// seconds is reported and ignored.
class TestStops {
 public:
  TestStops();
  // At the frame start of virtual time `now`.
  void AtFrame(VirtualTime now);

 private:
  std::deque<VirtualTime> times_;
  std::optional<VirtualTime> origin_;
};

}  // namespace kalvero::host
