#pragma once
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "host/recording/chapters.h"
#include "host/recording/recorder.h"
#include "host/session/test_stops.h"
#include "host/study/study_view.h"
#include "host/window/frame_schedule.h"
#include "host/window/sdl_audio.h"
#include "host/window/show_pause.h"
#include "host/window/typematic.h"
#include "host/window/viewport.h"
#include "host/window/window.h"
#include "platform/clock.h"
#include "platform/frame.h"
#include "platform/program.h"
#include "platform/sound_card.h"

namespace kalvero {
class Machine;
}

namespace kalvero::host {

// A run in real time: the window, the sound device, keys from the user, and
// virtual time paced at the frame starts by the sound device while the card
// plays, by the wall clock while it does not (FrameSchedule, PlaybackClock).
// Pictures wait until their sound is heard; between them the host waits on
// the window's events.
class LiveSession {
 public:
  struct Settings {
    Aspect aspect = Aspect::kFourThree;
    bool fullscreen = false;
    bool sound = true;
    int audioLatencyMs = 60;
    bool study = false;  // the study view open from the start
  };

  explicit LiveSession(const Settings& settings);

  // The machine of this power-on; after a seek, the one that runs the show
  // again, which gets the keys typed before the frame asked for.
  void Attach(Machine& pc, const ProgramRegistry& registry);
  // Set when the study view switched the machine off to seek: the session
  // runs the show again from power-on and attaches the new machine.
  std::optional<uint64_t> SeekAsked() const { return study_.seekTo(); }
  ~LiveSession();
  LiveSession(const LiveSession&) = delete;
  LiveSession& operator=(const LiveSession&) = delete;

  bool Open(std::string* error);
  // From the machine's frame listener.
  void OnFrame(const Frame& frame);
  // From the sound card's listeners.
  void Play(const SoundCard::Format& format, std::span<const int16_t> samples);
  void CardFormat(const SoundCard::Format& format);
  // Keeps the picture on show, the machine idle, until a key, the window's
  // close, a scripted key (`scriptedKey`, virtual time) or power-off.
  void HoldPicture(std::optional<VirtualTime> scriptedKey);
  // The run is over: waits until the last sound the card gave is heard (what
  // is queued and what the device and a sound server hold), showing the
  // pictures still waiting for theirs; at once on the window's close or
  // Ctrl+C.
  void FinishSound();

  // The one pause of the run: Alt+Pause and the study view's keys act on it.
  ShowPause& pause() { return pause_; }
  const Window& window() const { return window_; }

 private:
  void OnKey(PcKey key, bool down);
  // Every key the user types goes through here, kept for a seek's run again.
  void Press(std::vector<uint8_t> bytes);
  void SaveScreenshot();
  // While paused, the machine stands still at this frame start, its sound
  // device paused, the window answering, until the pause ends (a key, a
  // step, a seek), the window closes or Ctrl+C.
  void HoldWhilePaused(const Frame& frame);
  // The title, and the sound: kept through a pause, started afresh after a
  // step or a seek dropped it.
  void PauseChanged(ShowPause::State now, ShowPause::State before);
  // Ctrl+Alt+F5: starts a recording of what the window shows from `frame`
  // on, or stops the one going (finished on a thread of its own, so the
  // show does not stall while ffmpeg puts the file together).
  void ToggleRecording(const Frame& frame);
  void FinishRecording(bool wait);
  void WarnSilent(const std::string& why);
  void SoundOff(const std::string& why);
  // Waits at a frame start until the machine may go on, showing each
  // picture when its moment is heard.
  void Pace(const Frame& frame);

  // Declared first so that it goes last: SDL_Quit after the window and sound
  // are closed also ends what SDL started behind them (D-Bus).
  struct SdlLifetime {
    ~SdlLifetime() { SDL_Quit(); }
  } sdl_;
  Machine* pc_ = nullptr;
  Settings settings_;
  Window window_;
  ShowPause pause_;
  StudyView study_{window_, pause_};
  struct TypedKey {
    VirtualTime time;
    std::vector<uint8_t> bytes;
  };
  std::vector<TypedKey> typed_;
  bool silenced_ = false;  // the sound queued was dropped for a step or a seek
  SdlAudio audio_;
  bool soundOn_ = false;
  bool warnedSilent_ = false;
  FrameSchedule schedule_;
  int64_t polled_ = 0;  // the wall time the window's events were last taken
  Typematic typematic_;
  Window::Input input_;
  bool holding_ = false;
  bool holdEnded_ = false;
  bool closed_ = false;
  bool recordAsked_ = false;
  ChapterMarks chapters_;
  std::unique_ptr<Recorder> recorder_;
  std::thread finishing_;
  TestStops testStops_;
};

}  // namespace kalvero::host
