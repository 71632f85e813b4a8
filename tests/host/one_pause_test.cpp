// The window's Alt+Pause and the study view's keys, as SDL hands them to a
// run in real time (SDL's dummy video driver): one pause, whichever key
// made it, with the title saying so.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/session/live_session.h"
#include "host/window/show_pause.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_program.h"

namespace kalvero::host {
namespace {

using State = ShowPause::State;

// A key pressed and let go, queued as the keyboard would.
void PushKey(SDL_Scancode code, Uint16 mod = KMOD_NONE) {
  for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
    SDL_Event event{};
    event.type = type;
    event.key.type = type;
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = code;
    event.key.keysym.sym = SDL_GetKeyFromScancode(code);
    event.key.keysym.mod = mod;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  }
}

// What the run looked like at one change of the pause.
struct Moment {
  State now;
  uint64_t frame;
  VirtualTime time;
  std::string title;
};

class OnePauseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_VSYNC", "0", 1);
    pc_.dos().SetRoots(dirs_.show(), dirs_.driveC());
  }

  testing::TempDirs dirs_;
  Machine pc_;
  ProgramRegistry registry_;
};

TEST_F(OnePauseTest, AltPauseAndTheStudyViewsKeysActOnOnePause) {
  LiveSession live(LiveSession::Settings{.sound = false});
  std::string error;
  ASSERT_TRUE(live.Open(&error)) << error;
  live.Attach(pc_, registry_);
  ShowPause& pause = live.pause();
  std::vector<Moment> moments;
  // Each change answered with the next keys, queued while the machine
  // stands at the frame (or steps): the window takes them there.
  pause.AddListener([&](State now, State) {
    moments.push_back(
        {now, pc_.frameCount(), pc_.Now(), SDL_GetWindowTitle(live.window().handle())});
    switch (moments.size()) {
      case 1:  // Alt+Pause paused: the study view opens on it and steps a frame
        PushKey(SDL_SCANCODE_F12);
        PushKey(SDL_SCANCODE_RIGHT);
        break;
      case 3:  // the step's end: Space goes on
        PushKey(SDL_SCANCODE_SPACE);
        break;
      case 5:  // Space paused: Alt+Pause goes on
        PushKey(SDL_SCANCODE_PAUSE, KMOD_LALT);
        break;
      default:
        // Not in the script: goes on, so that the run reaches its end.
        if (now == State::kPaused) PushKey(SDL_SCANCODE_PAUSE, KMOD_LALT);
        break;
    }
  });
  constexpr uint64_t kAltPauseAt = 10, kSpaceAt = 40, kEndAt = 70;
  pc_.AddFrameListener([&](const Frame& frame) {
    if (frame.number == kAltPauseAt) PushKey(SDL_SCANCODE_PAUSE, KMOD_LALT);
    if (frame.number == kSpaceAt) PushKey(SDL_SCANCODE_SPACE);
    if (frame.number == kEndAt) pc_.PowerOffNow();
  });
  pc_.AddFrameListener([&](const Frame& frame) { live.OnFrame(frame); });
  EXPECT_THROW(testing::RunAsProgram(pc_,
                                     [](Machine& pc) {
                                       for (;;) pc.Spin();
                                     }),
               PowerOff);

  ASSERT_EQ(moments.size(), 6u);
  const State expected[] = {State::kPaused,  State::kStepping, State::kPaused,
                            State::kRunning, State::kPaused,   State::kRunning};
  const char* const titles[] = {"KALVERO (paused)", "KALVERO (stepping)", "KALVERO (paused)",
                                "KALVERO",          "KALVERO (paused)",   "KALVERO"};
  for (size_t i = 0; i < moments.size(); ++i) {
    SCOPED_TRACE("change " + std::to_string(i + 1));
    EXPECT_EQ(StateName(moments[i].now), StateName(expected[i]));
    EXPECT_EQ(moments[i].title, titles[i]);
  }
  // Alt+Pause's pause is the one the study view steps from: one frame on.
  EXPECT_GE(moments[0].frame, kAltPauseAt);
  EXPECT_EQ(moments[2].frame, moments[0].frame + 1);
  // Standing still: Space went on from the very moment the step paused at,
  // and Alt+Pause from the moment Space paused at.
  EXPECT_EQ(moments[3].time, moments[2].time);
  EXPECT_GE(moments[4].frame, kSpaceAt);
  EXPECT_EQ(moments[5].time, moments[4].time);
  EXPECT_EQ(moments[5].frame, moments[4].frame);
}

}  // namespace
}  // namespace kalvero::host
