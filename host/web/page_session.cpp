#include "host/web/page_session.h"

#include <emscripten.h>

#include <algorithm>

#include "host/text/time_text.h"
#include "host/web/dom_keys.h"
#include "host/window/frame_pixels.h"
#include "platform/machine.h"
#include "platform/vga.h"

namespace kalvero::host {

// The page's half lives in page.js as Module.page.
EM_JS(void, JsShowFrame, (const uint32_t* pixels, int width, int height, double ms), {
  Module.page.showFrame(HEAPU8.subarray(pixels, pixels + width * height * 4), width, height, ms);
});
// The picture's turn came and it shows what the canvas shows: nothing to draw.
EM_JS(void, JsPictureStands, (double ms), { Module.page.pictureStands(ms); });
// The worklet, as the sound device: opened (paused) at the card's rate once
// the page may sound; what it has yet to play; what it holds once taken.
EM_JS(int, JsAudioOpen, (int rate), { return Module.page.audioOpen(rate) ? 1 : 0; });
EM_JS(double, JsAudioQueued, (), { return Module.page.audioQueued(); });
EM_JS(double, JsAudioHoldFrames, (), { return Module.page.audioHoldFrames(); });
EM_JS(int, JsAudioStarting, (), { return Module.page.audioStarting() ? 1 : 0; });
EM_JS(int, JsAudioChunkFrames, (), { return Module.page.audioChunkFrames(); });
EM_JS(void, JsAudioSetPlaying, (int playing), { Module.page.audioSetPlaying(playing != 0); });
EM_JS(void, JsAudioPlay, (const int16_t* samples, int count, int channels),
      { Module.page.audioPlay(HEAP16.subarray(samples >> 1, (samples >> 1) + count), channels); });
// Hands the browser its turn for up to `ms`; a key or tap ends it at once.
EM_ASYNC_JS(void, JsSleep, (int ms), { await Module.page.sleep(ms); });
EM_JS(void, JsSaveStorage, (), { Module.page.saveStorage(); });
EM_JS(void, JsSoundOff, (const char* why), { Module.page.soundOff(UTF8ToString(why)); });
EM_JS(void, JsShowOver, (), { Module.page.showOver(); });
EM_JS(void, JsFramesSkipped, (int count), { Module.page.framesSkipped(count); });
// The sound device let go with all it holds: the sound starts afresh.
EM_JS(void, JsAudioReset, (), { Module.page.audioReset(); });
EM_JS(void, JsPauseChanged, (const char* state),
      { Module.page.study.pauseChanged(UTF8ToString(state)); });
// A link's moment was reached: from here the run is shown.
EM_JS(void, JsMomentReached, (), { Module.page.momentReached(); });
// How long after its moment was heard a picture is shown, in ms.
EM_JS(void, JsPictureLate, (double ms), { Module.page.pictureLate(ms); });

namespace {

// The machine runs this far ahead of what the sound device has played:
// enough to ride out a late turn of the page (timers run late by a few ms,
// more in a busy tab; WebKitGTK's page pauses now and then for 150 ms), short
// enough that a key's effect is soon heard and seen.
constexpr VirtualTime kLatency = 160 * kMillisecond;
// Waits are cut to this.  A key or tap wakes the machine at once, a picture
// has its own wake: this is only for what the machine cannot see coming.
constexpr int64_t kLongestSleep = 100 * kMillisecond;
// A machine behind time runs this long at most before the page may draw and
// take keys.
constexpr int64_t kLongestRun = 10 * kMillisecond;
constexpr VirtualTime kHalfFrame = Vga::FrameStart(1) / 2;
// The machine goes on in bursts of three frames beyond the latency, as in the
// window: while nothing on screen changes the page wakes every few frames,
// not at each one.
constexpr VirtualTime kBurst = 3 * Vga::FrameStart(1);
// Frames kept waiting for their sound at most (a queue this long is a stall).
constexpr size_t kMaxPending = 8;
// A browser's output may take seconds to start (Firefox's, through a sound
// server); until then the device taking nothing is no fault, for this long.
constexpr int64_t kLongestStart = 5'000'000'000;
// An unpaced run still lets the page draw and answer now and then.
constexpr int64_t kHeadlessYieldNs = 100'000'000;
// A pause wakes this often to answer the page.
constexpr int64_t kPausedWait = 50 * kMillisecond;
// Drive C goes to the browser's storage at most this often (and when the
// page is hidden): the setup's option file survives the visit.
constexpr int64_t kSaveEveryNs = 1'000'000'000;

double FrameMs(const Frame& frame) {
  return static_cast<double>(frame.time) / kMillisecond;
}

int64_t WallNow() {
  return static_cast<int64_t>(emscripten_get_now() * 1e6);
}

// 0xFFRRGGBB words as the bytes R, G, B, A of a canvas's ImageData.
void ToCanvasOrder(std::span<uint32_t> pixels) {
  for (uint32_t& p : pixels) {
    p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
  }
}

// The memory view's frame round the page the monitor shows, in yellow.
void OutlineRect(std::span<uint32_t> rgba, int width, int height, const Rect& r) {
  constexpr uint32_t kYellow = 0xFF00FFFFu;  // R, G, B, A bytes: FF FF 00 FF
  auto dot = [&](int x, int y) {
    if (x >= 0 && x < width && y >= 0 && y < height) {
      rgba[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = kYellow;
    }
  };
  const int right = r.x + r.w - 1, bottom = std::min(r.y + r.h, height) - 1;
  for (int x = r.x; x <= right; ++x) {
    dot(x, r.y);
    dot(x, bottom);
  }
  for (int y = r.y; y <= bottom; ++y) {
    dot(r.x, y);
    dot(right, y);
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
    } else if (arg == "--study") {
      options.study = true;
    } else if (arg == "--study-view") {
      auto view = value();
      if (!view) return false;
      if (*view != "planes" && *view != "memory" && *view != "picture") {
        error = "--study-view: " + *view + " is not picture, planes or memory";
        return false;
      }
      options.studyView = *view;
    } else if (arg == "--pause") {
      options.pauseAt = seconds();
      if (!options.pauseAt) return false;
    } else if (arg == "--link") {
      auto link = value();
      if (!link) return false;
      options.link = *link;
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

PageSession::PageSession(const PageOptions& options)
    : options_(options), clock_(kLatency, kBurst), pauseAt_(options.pauseAt) {
  pause_.AddListener(
      [this](ShowPause::State now, ShowPause::State before) { PauseChanged(now, before); });
  if (options.study || !options.studyView.empty()) {
    study_.Open(options.studyView);
  }
}

void PageSession::Attach(Machine& pc, const ProgramRegistry& registry) {
  pc_ = &pc;
  hidden_ = false;
  study_.Attach(pc, registry);
  if (auto frame = study_.seekTo()) {
    typed_.Retype(pc, *frame);
    pending_.clear();
    typematic_ = Typematic();
    holding_ = false;  // a seek from the end screen
    // A new power-on: its sound starts afresh, none of the old run's kept.
    clock_ = PlaybackClock(kLatency, kBurst);
    cardRate_ = 0;
    JsAudioReset();
    silenced_ = true;
  }
}

void PageSession::Press(std::vector<uint8_t> bytes) {
  typed_.Press(*pc_, std::move(bytes));
}

void PageSession::PauseChanged(ShowPause::State now, ShowPause::State before) {
  JsPauseChanged(std::string(StateName(now)).c_str());
  const int64_t wall = WallNow();
  if (before == ShowPause::State::kRunning) {
    clock_.Pause(QueuedFrames(), wall);
    JsAudioSetPlaying(0);
  }
  if (now != ShowPause::State::kRunning) return;
  if (silenced_) {
    clock_.Restart(pc_ ? pc_->Now() : 0, wall);
  } else {
    // Nothing ran since the pause: the sound goes on from where it stopped.
    clock_.Resume(wall);
    if (clock_.deviceStarted()) JsAudioSetPlaying(1);
  }
}

int64_t PageSession::QueuedFrames() const {
  return clock_.cardOpen() ? static_cast<int64_t>(JsAudioQueued()) : 0;
}

void PageSession::SoundOff(const std::string& why) {
  clock_.CloseCard(QueuedFrames(), WallNow());
  soundOn_ = false;
  JsSoundOff(why.c_str());
}

bool PageSession::Key(std::string_view domCode, bool down) {
  auto key = PcKeyOfDomCode(domCode);
  if (!key) return false;
  pendingKeys_.push_back({*key, down});
  return true;
}

void PageSession::TakeKeys() {
  if (options_.headless || hidden_) {
    // An unheard run takes its keys from its script alone.
    pendingKeys_.clear();
    return;
  }
  for (const KeyEvent& e : pendingKeys_) {
    if (holding_) {
      if (e.down) holdEnded_ = true;
      continue;
    }
    if (e.down) {
      // A paused PC takes no key presses; a key let go is let go.
      if (!pause_.running()) continue;
      Press(MakeBytes(e.key));
      typematic_.Press(e.key, pc_->Now());
    } else {
      Press(BreakBytes(e.key));
      typematic_.Release(e.key);
    }
  }
  pendingKeys_.clear();
  if (!pause_.running()) return;
  if (auto key = typematic_.Due(pc_->Now())) Press(MakeBytes(*key));
}

void PageSession::Show(const Frame& shown) {
  if (shown.pixels.empty()) return;
  const Frame& frame = study_.Picture(shown);
  study_.Publish();
  const std::optional<Rect> framed = study_.framed();
  // Most frames show the last picture again: the canvas keeps it, and the
  // browser composites nothing new.
  if (!framed && frame.ShowsTheSameAs(drawn_)) {
    JsPictureStands(FrameMs(frame));
    return;
  }
  drawn_ = framed ? Frame{} : frame;
  rgba_.resize(static_cast<size_t>(frame.width) * frame.height);
  FrameToArgb(frame, rgba_);
  ToCanvasOrder(rgba_);
  if (framed) OutlineRect(rgba_, frame.width, frame.height, *framed);
  JsShowFrame(rgba_.data(), frame.width, frame.height, FrameMs(shown));
}

// Hands the browser its turn: only then does the page draw, take keys and
// feed the sound.
void PageSession::Yield(int64_t sleepNs) {
  JsSleep(static_cast<int>(std::max<int64_t>(sleepNs, 0) / 1'000'000));
  lastYieldWall_ = WallNow();
  if (lastYieldWall_ - lastSaveWall_ >= kSaveEveryNs) {
    lastSaveWall_ = lastYieldWall_;
    JsSaveStorage();
  }
}

// The picture shown is the one whose sound is heard now.
void PageSession::ShowDue() {
  const VirtualTime heard = clock_.Heard(QueuedFrames(), WallNow());
  const VirtualTime upTo = heard + kHalfFrame;
  std::optional<Frame> due;
  int passed = -1;  // frames whose turn went by unseen
  while (!pending_.empty() && (pending_.front().time <= upTo || pending_.size() > kMaxPending)) {
    due = std::move(pending_.front());
    pending_.pop_front();
    ++passed;
  }
  if (!due) return;
  if (passed > 0) JsFramesSkipped(passed);
  JsPictureLate(static_cast<double>(std::max<VirtualTime>(heard - due->time, 0)) / kMillisecond);
  Show(*due);
}

void PageSession::HoldWhilePaused(const Frame& frame) {
  if (!pause_.paused()) return;
  // The machine stands at this frame: its picture goes with the panel.
  pending_.clear();
  bool drawn = false;
  while (pause_.paused() && !study_.seekTo() && !pc_->poweredOff()) {
    TakeKeys();
    if (!drawn || study_.TakeRedraw()) Show(frame);
    drawn = true;
    Yield(kPausedWait);
  }
}

void PageSession::MomentReached() {
  if (!std::exchange(hidden_, false)) return;
  // Shown and heard from here, as a show that starts now.
  clock_.Restart(pc_->Now(), WallNow());
  JsMomentReached();
}

void PageSession::OnFrame(const Frame& frame) {
  if (hidden_ || study_.Hidden(frame)) {
    // A link's or a seek's run: unseen and unpaced, the page kept answering.
    if (WallNow() - lastYieldWall_ >= kHeadlessYieldNs) Yield(0);
    return;
  }
  if (!pause_.running()) {
    // A step from a pause: no sound to wait for, each picture at once.
    TakeKeys();
    pending_.clear();
    Show(frame);
    if (WallNow() - lastYieldWall_ > kLongestRun) Yield(0);
  } else if (options_.headless) {
    if (WallNow() - lastYieldWall_ >= kHeadlessYieldNs) {
      Show(frame);
      Yield(0);
    }
  } else {
    Pace(frame);
  }
  pause_.AtFrame(frame.time);
  if (pauseAt_ && frame.time >= *pauseAt_) {
    pauseAt_.reset();
    pause_.Pause();
  }
  HoldWhilePaused(frame);
}

void PageSession::Pace(const Frame& frame) {
  // A picture that shows what the last one queued (or drawn) shows has its
  // turn now: nothing on screen would change, so no wake waits for it.  The
  // study view's panel changes with every frame.
  const Frame& last = pending_.empty() ? drawn_ : pending_.back();
  if (!study_.open() && frame.ShowsTheSameAs(last)) {
    JsPictureStands(FrameMs(frame));
  } else {
    pending_.push_back(frame);
  }
  for (;;) {
    TakeKeys();
    PlaybackClock::Step step = clock_.AtFrame(frame.time, QueuedFrames(), WallNow());
    if (step.startDevice) JsAudioSetPlaying(1);
    if (step.deviceStuck) {
      if (JsAudioStarting() && WallNow() - cardOpenedWall_ < kLongestStart) {
        clock_.Resume(WallNow());
      } else {
        SoundOff("the browser's sound output plays nothing");
      }
    }
    ShowDue();
    if (step.wait == 0) break;
    int64_t sleep = std::min(step.wait, kLongestSleep);
    if (!pending_.empty()) {
      sleep = std::min(
          sleep, clock_.UntilHeard(pending_.front().time - kHalfFrame, QueuedFrames(), WallNow()));
    }
    Yield(std::max<int64_t>(sleep, kMillisecond));
    // The page paused the show while it waited: the wait is over.
    if (!pause_.running()) return;
  }
  // A machine behind time still lets the page draw and take keys.
  if (WallNow() - lastYieldWall_ > kLongestRun) Yield(0);
}

void PageSession::Play(const SoundCard::Format& format, std::span<const int16_t> samples) {
  if (options_.headless || hidden_ || !soundOn_ || samples.empty()) return;
  if (!pause_.running() || study_.seekTo()) {
    // A step's or a seek's sound: dropped with what was queued before it,
    // and the sound starts afresh when the show goes on.
    if (!std::exchange(silenced_, true)) {
      clock_.CloseCard(QueuedFrames(), WallNow());
      cardRate_ = 0;
      JsAudioReset();
    }
    return;
  }
  silenced_ = false;
  if (!clock_.cardOpen() || cardRate_ != format.rate) {
    // Until the page may sound (the first key or tap) the card plays to no
    // one and the wall clock paces.  Once the page has opened its device,
    // what the card plays waits there while the device comes up.
    if (!JsAudioOpen(format.rate)) return;
    cardRate_ = format.rate;
    cardOpenedWall_ = WallNow();
    clock_.OpenCard(format.rate, JsAudioChunkFrames(), static_cast<int64_t>(JsAudioHoldFrames()),
                    pc_->Now());
  }
  JsAudioPlay(samples.data(), static_cast<int>(samples.size()), format.channels);
  clock_.Queued(pc_->Now(), static_cast<int64_t>(samples.size()) / format.channels);
}

void PageSession::CardFormat(const SoundCard::Format& format) {
  if (format.rate > 0 || !clock_.cardOpen()) return;
  // What is queued plays out; the wall clock goes on from there.
  clock_.CloseCard(QueuedFrames(), WallNow());
  cardRate_ = 0;
  JsAudioSetPlaying(1);
}

void PageSession::ShowNow() {
  pending_.clear();
  Show(pc_->PictureNow());
}

void PageSession::HoldPicture() {
  JsShowOver();
  holding_ = true;
  holdEnded_ = false;
  constexpr VirtualTime kFramePeriod = Vga::FrameStart(1);
  while (!holdEnded_) pc_->IdleUntil(pc_->Now() + kFramePeriod);
  holding_ = false;
}

}  // namespace kalvero::host
