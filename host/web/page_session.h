#pragma once
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/study/typed_keys.h"
#include "host/web/page_study.h"
#include "host/window/pc_keys.h"
#include "host/window/playback_clock.h"
#include "host/window/show_pause.h"
#include "host/window/typematic.h"
#include "platform/clock.h"
#include "platform/frame.h"
#include "platform/sound_card.h"

namespace kalvero {
class Machine;
}

namespace kalvero::host {

// What the page asks for (from its address: ?headless&keys=Enter@3&until=60 ...); a
// headless run starts at midnight, as the native one does.
struct PageOptions {
  bool headless = false;  // unpaced and unheard, for tests and benchmarks
  std::vector<ScriptedKey> keys;
  std::optional<VirtualTime> until;
  std::vector<VirtualTime> screenshots;  // kept for the page to read
  std::string wav;                       // a WAV of the whole run, in the page's memory
  // A moment to open on: the study view open (and showing a memory view),
  // paused at the first frame start at or after `pauseAt`.
  bool study = false;
  std::string studyView;  // "planes" or "memory"; the picture when empty
  std::optional<VirtualTime> pauseAt;
  // A moment to start at (the address's fragment: a part or t=SECONDS); the
  // keys, --until and --screenshot times then count from it.
  std::string link;
};

// Reads the page's options, given as a command line ("--headless", "--keys",
// "--until", "--screenshot", "--wav", "--study", "--study-view", "--pause", "--link");
// false with the reason.
bool ParsePageOptions(std::span<const std::string> args, PageOptions& options, std::string& error);

// The page's side of a run: the canvas, keys from the page, sound to the
// page's audio worklet, drive C kept in the browser's storage.  As in the
// window, the sound device (the worklet) is the clock while the card plays,
// the wall clock while it does not (PlaybackClock); the machine waits,
// handing the browser its turn, at every frame start.
class PageSession {
 public:
  explicit PageSession(const PageOptions& options);

  // A new power-on: the first, or a seek's run again (the keys typed before
  // the frame asked for come again at their times).
  void Attach(Machine& pc, const ProgramRegistry& registry);
  PageStudy& study() { return study_; }
  const ShowPause& pause() const { return pause_; }

  // From the machine's frame listener.
  void OnFrame(const Frame& frame);
  // From the sound card's listeners.
  void Play(const SoundCard::Format& format, std::span<const int16_t> samples);
  void CardFormat(const SoundCard::Format& format);
  // A key from the page (KeyboardEvent.code); false when the PC has no such key.
  bool Key(std::string_view domCode, bool down);
  // Shows the picture of this moment (a run's last).
  void ShowNow();
  // Keeps the end screen on show, the machine idle, until a key or power-off.
  void HoldPicture();
  // A link's run: unseen, unheard and unpaced, the visitor's keys not taken,
  // until the moment it names is reached; shown and heard from there.
  void HideUntilMoment() { hidden_ = true; }
  void MomentReached();
  bool hidden() const { return hidden_; }

 private:
  void Show(const Frame& frame);
  void ShowDue();
  void Yield(int64_t sleepNs);
  void TakeKeys();
  int64_t QueuedFrames() const;
  void SoundOff(const std::string& why);
  void Press(std::vector<uint8_t> bytes);
  void PauseChanged(ShowPause::State now, ShowPause::State before);
  void HoldWhilePaused(const Frame& frame);
  void Pace(const Frame& frame);

  Machine* pc_ = nullptr;
  const PageOptions& options_;
  PlaybackClock clock_;
  int cardRate_ = 0;  // the rate the clock's card was opened at
  int64_t cardOpenedWall_ = 0;
  bool soundOn_ = true;
  std::deque<Frame> pending_;  // made, not yet heard
  Typematic typematic_;
  struct KeyEvent {
    PcKey key;
    bool down;
  };
  std::vector<KeyEvent> pendingKeys_;
  TypedKeys typed_;  // every key the PC took, for a seek's run again
  // The run's one pause, the study view's and the page's.
  ShowPause pause_;
  PageStudy study_{pause_};
  std::optional<VirtualTime> pauseAt_;  // the moment the page opens on
  bool silenced_ = false;  // frames ran unheard (a step, a seek): the sound starts afresh
  std::vector<uint32_t> rgba_;
  Frame drawn_;  // the picture on the canvas
  int64_t lastYieldWall_ = 0;
  int64_t lastSaveWall_ = 0;
  bool holding_ = false;
  bool holdEnded_ = false;
  bool hidden_ = false;
};

}  // namespace kalvero::host
