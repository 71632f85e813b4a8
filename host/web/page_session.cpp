#include "host/web/page_session.h"

#include <emscripten.h>

#include <algorithm>

#include "host/text/time_text.h"
#include "host/web/dom_keys.h"
#include "host/window/frame_pixels.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "support/report.h"

namespace kalvero::host {

// The page's half lives in page.js as Module.page.
EM_JS(void, JsShowFrame, (const uint32_t* pixels, int width, int height), {
  Module.page.showFrame(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height);
});
// The worklet, as the sound device: opened (paused) at the card's rate once
// the page may sound; what it has yet to play; what it holds once taken.
EM_JS(int, JsAudioOpen, (int rate), { return Module.page.audioOpen(rate) ? 1 : 0; });
EM_JS(double, JsAudioQueued, (), { return Module.page.audioQueued(); });
EM_JS(double, JsAudioHoldFrames, (), { return Module.page.audioHoldFrames(); });
EM_JS(void, JsAudioSetPlaying, (int playing), { Module.page.audioSetPlaying(playing != 0); });
EM_JS(void, JsAudioClose, (), { Module.page.audioClose(); });
EM_JS(void, JsAudioPlay, (const int16_t* samples, int count, int channels),
      { Module.page.audioPlay(HEAP16.subarray(samples >> 1, (samples >> 1) + count), channels); });
EM_JS(void, JsSaveStorage, (), { Module.page.saveStorage(); });

namespace {

// The machine runs this far ahead of what the worklet has played: enough to
// ride out a late turn of the page (timers run late by a few ms, more in a
// busy tab), short enough that the picture and the sound stay together.
constexpr VirtualTime kLatency = 80 * kMillisecond;
// The worklet reports what it played every four render quanta: that is what
// it is seen to take at a time.
constexpr int kChunkFrames = 512;
// Waits are cut to this, so keys and pictures due meanwhile are not late.
constexpr int64_t kLongestSleep = 10 * kMillisecond;
constexpr VirtualTime kHalfFrame = Vga::FrameStart(1) / 2;
// Frames kept waiting for their sound at most (a queue this long is a stall).
constexpr size_t kMaxPending = 8;
// An unpaced run still lets the page draw and answer now and then.
constexpr int64_t kHeadlessYieldNs = 100'000'000;
// Drive C goes to the browser's storage at most this often (and when the
// page is hidden): the setup's option file survives the visit.
constexpr int64_t kSaveEveryNs = 1'000'000'000;

int64_t WallNow() {
  return static_cast<int64_t>(emscripten_get_now() * 1e6);
}

// 0xFFRRGGBB words as the bytes R, G, B, A of a canvas's ImageData.
void ToCanvasOrder(std::span<uint32_t> pixels) {
  for (uint32_t& p : pixels) {
    p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
  }
}

}  // namespace

bool ParsePageOptions(std::span<const std::string> args, PageOptions& options, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) {
        error = arg + " needs a value";
        return std::nullopt;
      }
      return args[++i];
    };
    auto seconds = [&]() -> std::optional<VirtualTime> {
      auto text = value();
      if (!text) return std::nullopt;
      auto t = ParseSeconds(*text);
      if (!t) error = arg + ": " + *text + " is not a time in seconds";
      return t;
    };
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--keys") {
      auto text = value();
      if (!text) return false;
      KeyScriptResult keys = ParseKeyScript(*text);
      if (!keys.error.empty()) {
        error = keys.error;
        return false;
      }
      options.keys.insert(options.keys.end(), keys.keys.begin(), keys.keys.end());
    } else if (arg == "--until") {
      options.until = seconds();
      if (!options.until) return false;
    } else if (arg == "--screenshot") {
      auto t = seconds();
      if (!t) return false;
      options.screenshots.push_back(*t);
    } else if (arg == "--wav") {
      auto path = value();
      if (!path) return false;
      options.wav = *path;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  return true;
}

PageSession::PageSession(Machine& pc, const PageOptions& options)
    : pc_(pc), options_(options), clock_(kLatency) {}

int64_t PageSession::QueuedFrames() const {
  return clock_.cardOpen() ? static_cast<int64_t>(JsAudioQueued()) : 0;
}

void PageSession::SoundOff(const std::string& why) {
  clock_.CloseCard(QueuedFrames(), WallNow());
  JsAudioClose();
  soundOn_ = false;
  Report("sound off (" + why + "); the show runs silent");
}

bool PageSession::Key(std::string_view domCode, bool down) {
  auto key = PcKeyOfDomCode(domCode);
  if (!key) return false;
  pendingKeys_.push_back({*key, down});
  return true;
}

void PageSession::TakeKeys() {
  for (const KeyEvent& e : pendingKeys_) {
    if (holding_) {
      if (e.down) holdEnded_ = true;
      continue;
    }
    if (e.down) {
      pc_.PressKeyBytesNow(MakeBytes(e.key));
      typematic_.Press(e.key, pc_.Now());
    } else {
      pc_.PressKeyBytesNow(BreakBytes(e.key));
      typematic_.Release(e.key);
    }
  }
  pendingKeys_.clear();
  if (auto key = typematic_.Due(pc_.Now())) pc_.PressKeyBytesNow(MakeBytes(*key));
}

void PageSession::Show(const Frame& frame) {
  if (frame.pixels.empty()) return;
  rgba_.resize(static_cast<size_t>(frame.width) * frame.height);
  FrameToArgb(frame, rgba_);
  ToCanvasOrder(rgba_);
  JsShowFrame(rgba_.data(), frame.width, frame.height);
}

// Hands the browser its turn: only then does the page draw, take keys and
// feed the sound.
void PageSession::Yield(int64_t sleepNs) {
  emscripten_sleep(static_cast<unsigned>(std::max<int64_t>(sleepNs, 0) / 1'000'000));
  lastYieldWall_ = WallNow();
  if (lastYieldWall_ - lastSaveWall_ >= kSaveEveryNs) {
    lastSaveWall_ = lastYieldWall_;
    JsSaveStorage();
  }
}

// The picture shown is the one whose sound is heard now.
void PageSession::ShowDue() {
  const VirtualTime upTo = clock_.Heard(QueuedFrames(), WallNow()) + kHalfFrame;
  std::optional<Frame> due;
  while (!pending_.empty() && (pending_.front().time <= upTo || pending_.size() > kMaxPending)) {
    due = std::move(pending_.front());
    pending_.pop_front();
  }
  if (due) Show(*due);
}

void PageSession::OnFrame(const Frame& frame) {
  if (options_.headless) {
    if (WallNow() - lastYieldWall_ < kHeadlessYieldNs) return;
    Show(frame);
    Yield(0);
    return;
  }
  pending_.push_back(frame);
  for (;;) {
    TakeKeys();
    PlaybackClock::Step step = clock_.AtFrame(frame.time, QueuedFrames(), WallNow());
    if (step.startDevice) JsAudioSetPlaying(1);
    if (step.deviceStuck) SoundOff("the page's sound stopped playing");
    ShowDue();
    if (step.wait == 0) break;
    int64_t sleep = std::min(step.wait, kLongestSleep);
    if (!pending_.empty()) {
      sleep = std::min(
          sleep, clock_.UntilHeard(pending_.front().time - kHalfFrame, QueuedFrames(), WallNow()));
    }
    Yield(std::max<int64_t>(sleep, kMillisecond));
  }
  // A machine behind time still lets the page draw and take keys.
  if (WallNow() - lastYieldWall_ > kLongestSleep) Yield(0);
}

void PageSession::Play(const SoundCard::Format& format, std::span<const int16_t> samples) {
  if (options_.headless || !soundOn_ || samples.empty()) return;
  if (!clock_.cardOpen() || cardRate_ != format.rate) {
    // Until the page may sound (the first key or click) and the worklet is
    // up, the card plays to no one and the wall clock paces.
    if (!JsAudioOpen(format.rate)) return;
    cardRate_ = format.rate;
    clock_.OpenCard(format.rate, kChunkFrames, static_cast<int64_t>(JsAudioHoldFrames()),
                    pc_.Now());
  }
  JsAudioPlay(samples.data(), static_cast<int>(samples.size()), format.channels);
  clock_.Queued(pc_.Now(), static_cast<int64_t>(samples.size()) / format.channels);
}

void PageSession::CardFormat(const SoundCard::Format& format) {
  if (format.rate > 0 || !clock_.cardOpen()) return;
  // What is queued plays out; the wall clock goes on from there.
  clock_.CloseCard(QueuedFrames(), WallNow());
  cardRate_ = 0;
  JsAudioSetPlaying(1);
}

void PageSession::HoldPicture() {
  holding_ = true;
  holdEnded_ = false;
  constexpr VirtualTime kFramePeriod = Vga::FrameStart(1);
  while (!holdEnded_) pc_.IdleUntil(pc_.Now() + kFramePeriod);
  holding_ = false;
}

}  // namespace kalvero::host
