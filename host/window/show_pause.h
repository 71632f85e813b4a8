#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"

namespace kalvero::host {

// Whether the show stands still: one state for every key or button that
// pauses it (the window's Alt+Pause, the study view's Space and steps, the
// page's own), so that all that shows it (the window's title, the study
// panel, the page's bar) agrees.  It holds no machine and waits for nothing:
// the host stands the machine still at a frame start while paused() and
// tells it each frame start it shows (AtFrame), which ends a step.
class ShowPause {
 public:
  enum class State : uint8_t {
    kRunning,
    kPaused,    // standing still at a frame start
    kStepping,  // running on from a pause, to pause again
  };
  // Called with every change, after it.
  using Listener = std::function<void(State now, State before)>;

  State state() const { return state_; }
  bool running() const { return state_ == State::kRunning; }
  bool paused() const { return state_ == State::kPaused; }
  bool stepping() const { return state_ == State::kStepping; }

  // Running: pauses.  Paused or stepping: goes on.
  void Toggle();
  // Stops where it is; a step ends too.
  void Pause();
  void Resume();
  // While paused: on for `frames` frame starts, then paused again.
  void StepFrames(int frames);
  // While paused: on to the first frame start at or after `time`.
  void StepUntil(VirtualTime time);
  // A frame start the host shows, at virtual time `time`.
  void AtFrame(VirtualTime time);

  void AddListener(Listener listener) { listeners_.push_back(std::move(listener)); }

 private:
  void Enter(State state);

  State state_ = State::kRunning;
  int framesLeft_ = 0;
  std::optional<VirtualTime> until_;
  std::vector<Listener> listeners_;
};

// "running", "paused" or "stepping": the word the title and the panel show.
std::string_view StateName(ShowPause::State state);

}  // namespace kalvero::host
