#include "host/text/time_text.h"

#include <gtest/gtest.h>

namespace kalvero::host {
namespace {

TEST(TimeTextTest, SecondsTextIsExactAndReadsBack) {
  const std::pair<VirtualTime, const char*> cases[] = {
      {0, "0"},
      {kSecond, "1"},
      {1500 * kMillisecond, "1.5"},
      {200 * kMillisecond, "0.2"},
      {1, "0.000000001"},
      {90 * kSecond + 10 * kMillisecond, "90.01"},
  };
  for (const auto& [time, text] : cases) {
    EXPECT_EQ(SecondsText(time), text);
    // The way back must be exact too: "90.01" gives 90 s and 10 ms.
    EXPECT_EQ(ParseSeconds(SecondsText(time)), time) << text;
  }
}

}  // namespace
}  // namespace kalvero::host
