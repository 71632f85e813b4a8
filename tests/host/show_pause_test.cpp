#include "host/window/show_pause.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace kalvero::host {
namespace {

using State = ShowPause::State;

struct Change {
  State now, before;
  bool operator==(const Change&) const = default;
};

std::string Name(State state) {
  return std::string(StateName(state));
}

void PrintTo(const Change& change, std::ostream* os) {
  *os << Name(change.before) << " to " << Name(change.now);
}

// Each case acts on a fresh pause, then expects its state and exactly the
// changes heard, in order.
TEST(ShowPauseTest, KeysAndFrameStartsMoveOneState) {
  constexpr VirtualTime kFrame = 14'268'000;  // about a 70 Hz frame
  struct Case {
    const char* what;
    std::function<void(ShowPause&)> act;
    State end;
    std::vector<Change> heard;
  };
  const Case cases[] = {
      {"a toggle pauses, a second goes on",
       [](ShowPause& p) {
         p.Toggle();
         p.Toggle();
       },
       State::kRunning,
       {{State::kPaused, State::kRunning}, {State::kRunning, State::kPaused}}},
      {"a pause while paused is no change",
       [](ShowPause& p) {
         p.Pause();
         p.Pause();
       },
       State::kPaused,
       {{State::kPaused, State::kRunning}}},
      {"no step while running",
       [](ShowPause& p) {
         p.StepFrames(1);
         p.StepUntil(kSecond);
         p.AtFrame(0);
       },
       State::kRunning,
       {}},
      {"a step of two frames pauses at the second frame start",
       [](ShowPause& p) {
         p.Pause();
         p.StepFrames(2);
         p.AtFrame(kFrame);
         ASSERT_TRUE(p.stepping()) << "one frame start is not two";
         p.AtFrame(2 * kFrame);
       },
       State::kPaused,
       {{State::kPaused, State::kRunning},
        {State::kStepping, State::kPaused},
        {State::kPaused, State::kStepping}}},
      {"a step to a time pauses at the first frame start at or after it",
       [](ShowPause& p) {
         p.Pause();
         p.StepUntil(kSecond);
         p.AtFrame(kSecond - 1);
         ASSERT_TRUE(p.stepping()) << "a nanosecond early";
         p.AtFrame(kSecond);
       },
       State::kPaused,
       {{State::kPaused, State::kRunning},
        {State::kStepping, State::kPaused},
        {State::kPaused, State::kStepping}}},
      {"a toggle during a step goes on, and the step is forgotten",
       [](ShowPause& p) {
         p.Pause();
         p.StepFrames(1);
         p.Toggle();
         p.AtFrame(kFrame);
       },
       State::kRunning,
       {{State::kPaused, State::kRunning},
        {State::kStepping, State::kPaused},
        {State::kRunning, State::kStepping}}},
      {"a pause during a step ends it there",
       [](ShowPause& p) {
         p.Pause();
         p.StepUntil(kSecond);
         p.Pause();
         p.Resume();
         p.AtFrame(2 * kSecond);
       },
       State::kRunning,
       {{State::kPaused, State::kRunning},
        {State::kStepping, State::kPaused},
        {State::kPaused, State::kStepping},
        {State::kRunning, State::kPaused}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ShowPause pause;
    std::vector<Change> heard;
    pause.AddListener([&](State now, State before) {
      EXPECT_EQ(pause.state(), now) << "heard after the change";
      heard.push_back({now, before});
    });
    c.act(pause);
    EXPECT_EQ(Name(pause.state()), Name(c.end));
    EXPECT_EQ(heard, c.heard);
  }
}

}  // namespace
}  // namespace kalvero::host
