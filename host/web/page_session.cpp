#include "host/web/page_session.h"

#include <emscripten.h>

#include <algorithm>

#include "host/frame_pixels.h"
#include "host/time_text.h"
#include "host/web/dom_keys.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace kalvero::host {

// The page's half lives in page.js as Module.page.
EM_JS(void, JsShowFrame, (const uint32_t* pixels, int width, int height), {
  Module.page.showFrame(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height);
});
EM_JS(int, JsAudioQueued, (int rate, int channels),
      { return Module.page.audioQueued(rate, channels); });
EM_JS(void, JsAudioPlay, (const int16_t* samples, int count, int rate, int channels), {
  Module.page.audioPlay(HEAP16.subarray(samples >> 1, (samples >> 1) + count), rate, channels);
});
EM_JS(void, JsSaveStorage, (), { Module.page.saveStorage(); });

namespace {

// Sound waits this long in the worklet's queue: enough to ride out a
// late frame, short enough that the picture and the sound stay together.
constexpr int kLatencyMs = 80;
// How far the queue may grow past the latency before sound is dropped.
constexpr int kSlackMs = 40;
// An unpaced run still lets the page draw and answer now and then.
constexpr int64_t kHeadlessYieldNs = 100'000'000;
// The show directory and drive C go to the browser's storage at most this
// often (and when the page is hidden): the setup's option file survives the
// visit.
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

PageSession::PageSession(Machine& pc, const PageOptions& options) : pc_(pc), options_(options) {}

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

void PageSession::OnFrame(const Frame& frame) {
  if (options_.headless) {
    if (WallNow() - lastYieldWall_ < kHeadlessYieldNs) return;
    Show(frame);
    Yield(0);
    return;
  }
  Yield(pacer_.SleepBefore(frame.time, WallNow()));
  TakeKeys();
  Show(frame);
}

void PageSession::Play(const SoundCard::Format& format, std::span<const int16_t> samples) {
  if (options_.headless) return;
  // Negative until the page may sound (the first key or click).
  int queued = JsAudioQueued(format.rate, format.channels);
  if (queued < 0) return;
  const int64_t frames = static_cast<int64_t>(samples.size()) / format.channels;
  const int64_t target = static_cast<int64_t>(format.rate) * kLatencyMs / 1000;
  if (queued < frames) {
    // Ran dry (the first sound, or a stall): start again one latency behind.
    silence_.assign(static_cast<size_t>(target * format.channels), 0);
    JsAudioPlay(silence_.data(), static_cast<int>(silence_.size()), format.rate, format.channels);
  } else if (queued > target + static_cast<int64_t>(format.rate) * kSlackMs / 1000) {
    return;
  }
  JsAudioPlay(samples.data(), static_cast<int>(samples.size()), format.rate, format.channels);
}

void PageSession::HoldPicture() {
  holding_ = true;
  holdEnded_ = false;
  constexpr VirtualTime kFramePeriod = Vga::FrameStart(1);
  while (!holdEnded_) pc_.IdleUntil(pc_.Now() + kFramePeriod);
  holding_ = false;
}

}  // namespace kalvero::host
