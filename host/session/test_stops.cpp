#include "host/session/test_stops.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/text/time_text.h"
#include "support/report.h"

namespace kalvero::host {

TestStops::TestStops() {
  const char* list = std::getenv("KALVERO_STOP_AT");
  if (!list || !*list) return;
  std::string_view rest = list;
  while (!rest.empty()) {
    const size_t comma = rest.find(',');
    auto time = ParseSeconds(rest.substr(0, comma));
    if (!time) {
      Report(std::string("KALVERO_STOP_AT: not a list of seconds: ") + list);
      times_.clear();
      return;
    }
    times_.push_back(*time);
    rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
  }
  std::sort(times_.begin(), times_.end());
}

void TestStops::AtFrame(VirtualTime now) {
  if (times_.empty()) return;
  if (!origin_) origin_ = now;
  now -= *origin_;
  if (now < times_.front()) return;
  while (!times_.empty() && times_.front() <= now) times_.pop_front();
  std::raise(SIGSTOP);
}

}  // namespace kalvero::host
