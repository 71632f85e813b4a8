#include "host/window/show_pause.h"

namespace kalvero::host {

void ShowPause::Enter(State state) {
  framesLeft_ = 0;
  until_.reset();
  if (state == state_) return;
  const State before = std::exchange(state_, state);
  for (const Listener& listener : listeners_) listener(state_, before);
}

void ShowPause::Toggle() {
  if (running()) {
    Pause();
  } else {
    Resume();
  }
}

void ShowPause::Pause() {
  Enter(State::kPaused);
}

void ShowPause::Resume() {
  Enter(State::kRunning);
}

void ShowPause::StepFrames(int frames) {
  if (!paused() || frames <= 0) return;
  Enter(State::kStepping);
  framesLeft_ = frames;
}

void ShowPause::StepUntil(VirtualTime time) {
  if (!paused()) return;
  Enter(State::kStepping);
  until_ = time;
}

void ShowPause::AtFrame(VirtualTime time) {
  if (!stepping()) return;
  const bool framesDone = framesLeft_ > 0 && --framesLeft_ == 0;
  const bool timeDone = until_ && time >= *until_;
  if (framesDone || timeDone) Pause();
}

std::string_view StateName(ShowPause::State state) {
  switch (state) {
    case ShowPause::State::kRunning:
      return "running";
    case ShowPause::State::kPaused:
      return "paused";
    case ShowPause::State::kStepping:
      return "stepping";
  }
  return "running";
}

}  // namespace kalvero::host
