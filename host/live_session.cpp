#include "host/live_session.h"

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "host/screenshot_name.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "support/png_file.h"
#include "support/report.h"

namespace kalvero::host {

namespace {

int64_t WallNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

LiveSession::LiveSession(const Settings& settings)
    : settings_(settings), audio_(settings.audioLatencyMs) {
  input_.key = [this](PcKey key, bool down) { OnKey(key, down); };
  input_.close = [this] {
    closed_ = true;
    if (pc_) pc_->PowerOffNow();
  };
  input_.screenshot = [this] { SaveScreenshot(); };
  input_.hostKey = [this](const SDL_KeyboardEvent& key) { return study_.OnKey(key); };
  input_.mouse = [this](int x, int y) { study_.OnMouse(x, y); };
}

void LiveSession::Attach(Machine& pc, const ProgramRegistry& registry) {
  pc_ = &pc;
  study_.Attach(pc, registry);
  if (auto frame = study_.seekTo()) {
    // The keys typed before the frame come again at their times; those after
    // it were typed into a future the seek leaves.
    const VirtualTime before = Vga::FrameStart(static_cast<int64_t>(*frame));
    std::erase_if(typed_, [before](const TypedKey& key) { return key.time >= before; });
    for (const auto& key : typed_) pc.ScheduleKeyBytes(key.time, key.bytes);
    pacer_ = Pacer();
  }
}

void LiveSession::Press(std::vector<uint8_t> bytes) {
  typed_.push_back({pc_->Now(), bytes});
  pc_->PressKeyBytesNow(std::move(bytes));
}

bool LiveSession::Open(std::string* error) {
  // Our own SIGINT handler powers the machine off; SDL's would only post a quit.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (!window_.Open(settings_.aspect, settings_.fullscreen, error)) return false;
  if (settings_.study) study_.Open();
  if (!settings_.sound) {
    WarnSilent("--no-sound");
  } else {
    std::string why;
    soundOn_ = audio_.Init(&why);
    if (!soundOn_) WarnSilent("no audio device: " + why);
  }
  return true;
}

void LiveSession::WarnSilent(const std::string& why) {
  if (warnedSilent_) return;
  warnedSilent_ = true;
  Report("sound off (" + why + "); the show runs silent");
}

void LiveSession::OnFrame(const Frame& frame) {
  if (study_.Hidden(frame)) {
    // A seek's run: unseen and unpaced, the window kept answering.
    constexpr uint64_t kPollEvery = 64;
    if (frame.number % kPollEvery == 0) window_.PollEvents(input_);
    return;
  }
  if (!study_.stepping()) {
    int64_t sleep = pacer_.SleepBefore(frame.time, WallNow());
    if (sleep > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(sleep));
  }
  window_.PollEvents(input_);
  if (auto key = typematic_.Due(pc_->Now())) Press(MakeBytes(*key));
  study_.Show(frame);
  study_.Hold(frame, [this] { window_.PollEvents(input_); });
  if (study_.TakeResumed()) pacer_ = Pacer();
}

void LiveSession::Play(const SoundCard::Format& format, std::span<const int16_t> samples) {
  if (!soundOn_) return;
  if (study_.silent()) {
    // What was queued before the pause would still play: dropped.
    if (!std::exchange(silenced_, true)) audio_.Flush();
    return;
  }
  silenced_ = false;
  audio_.Play(format, samples);
  if (!audio_.failure().empty()) {
    soundOn_ = false;
    WarnSilent("cannot open the audio device: " + audio_.failure());
  }
}

void LiveSession::OnKey(PcKey key, bool down) {
  if (holding_) {
    if (down) holdEnded_ = true;
    return;
  }
  if (down) {
    Press(MakeBytes(key));
    typematic_.Press(key, pc_->Now());
  } else {
    Press(BreakBytes(key));
    typematic_.Release(key);
  }
}

void LiveSession::SaveScreenshot() {
  std::error_code ec;
  auto path = NextScreenshotName(std::filesystem::current_path(ec));
  std::string error;
  const Frame& frame = pc_->lastFrame();
  if (png::WritePngFile(path, frame.width, frame.height, png::Colour::kRgb, frame.ToRgb(),
                        &error)) {
    Report("screenshot " + path.filename().string());
  } else {
    Report(error);
  }
}

void LiveSession::HoldPicture(std::optional<VirtualTime> scriptedKey) {
  holding_ = true;
  holdEnded_ = false;
  constexpr VirtualTime kFramePeriod = Vga::FrameStart(1);
  while (!holdEnded_ && !closed_) {
    VirtualTime next = pc_->Now() + kFramePeriod;
    if (scriptedKey && *scriptedKey <= next) {
      if (*scriptedKey > pc_->Now()) pc_->IdleUntil(*scriptedKey);
      break;
    }
    pc_->IdleUntil(next);
  }
  holding_ = false;
}

}  // namespace kalvero::host
