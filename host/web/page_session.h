#pragma once
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/window/pc_keys.h"
#include "host/window/playback_clock.h"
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
};

// Reads the page's options, given as a command line ("--headless", "--keys",
// "--until", "--screenshot", "--wav"); false with the reason.
bool ParsePageOptions(std::span<const std::string> args, PageOptions& options, std::string& error);

// The page's side of a run: the canvas, keys from the page, sound to the
// page's audio worklet, drive C kept in the browser's storage.  As in the
// window, the sound device (the worklet) is the clock while the card plays,
// the wall clock while it does not (PlaybackClock); the machine waits,
// handing the browser its turn, at every frame start.
class PageSession {
 public:
  PageSession(Machine& pc, const PageOptions& options);

  // From the machine's frame listener.
  void OnFrame(const Frame& frame);
  // From the sound card's listeners.
  void Play(const SoundCard::Format& format, std::span<const int16_t> samples);
  void CardFormat(const SoundCard::Format& format);
  // A key from the page (KeyboardEvent.code); false when the PC has no such key.
  bool Key(std::string_view domCode, bool down);
  // Keeps the end screen on show, the machine idle, until a key or power-off.
  void HoldPicture();

 private:
  void Show(const Frame& frame);
  void ShowDue();
  void Yield(int64_t sleepNs);
  void TakeKeys();
  int64_t QueuedFrames() const;
  void SoundOff(const std::string& why);

  Machine& pc_;
  const PageOptions& options_;
  PlaybackClock clock_;
  int cardRate_ = 0;  // the rate the clock's card was opened at
  bool soundOn_ = true;
  std::deque<Frame> pending_;  // made, not yet heard
  Typematic typematic_;
  struct KeyEvent {
    PcKey key;
    bool down;
  };
  std::vector<KeyEvent> pendingKeys_;
  std::vector<uint32_t> rgba_;
  int64_t lastYieldWall_ = 0;
  int64_t lastSaveWall_ = 0;
  bool holding_ = false;
  bool holdEnded_ = false;
};

}  // namespace kalvero::host
