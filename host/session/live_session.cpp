#include "host/session/live_session.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>

#include "host/process/interrupt_signal.h"
#include "host/recording/screenshot_name.h"
#include "host/window/sound_drain.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "support/png_file.h"
#include "support/report.h"

namespace kalvero::host {

namespace {

// The window's events are taken at least this often while the machine runs
// on without waiting.
constexpr int64_t kLongestWithoutEvents = 10 * kMillisecond;
// A pause wakes this often to see whether Ctrl+C came.
constexpr int64_t kPausedWait = 50 * kMillisecond;

int64_t WallNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace

LiveSession::LiveSession(const Settings& settings)
    : settings_(settings),
      audio_(settings.audioLatencyMs),
      schedule_(settings.audioLatencyMs * kMillisecond) {
  input_.key = [this](PcKey key, bool down) { OnKey(key, down); };
  input_.close = [this] {
    closed_ = true;
    if (pc_) pc_->PowerOffNow();
  };
  input_.screenshot = [this] { SaveScreenshot(); };
  // A seek's run is on its way back to a pause of its own.
  input_.pause = [this] {
    if (!study_.seeking()) pause_.Toggle();
  };
  input_.record = [this] { recordAsked_ = true; };
  input_.hostKey = [this](const SDL_KeyboardEvent& key) { return study_.OnKey(key); };
  input_.mouse = [this](int x, int y) { study_.OnMouse(x, y); };
  pause_.AddListener(
      [this](ShowPause::State now, ShowPause::State before) { PauseChanged(now, before); });
}

LiveSession::~LiveSession() {
  FinishRecording(true);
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
    // A new power-on: its sound starts afresh, none of the old run's kept.
    schedule_ = FrameSchedule(settings_.audioLatencyMs * kMillisecond);
    audio_.Flush();
    silenced_ = true;
    FinishRecording(false);
  }
  // After the recording of the last power-on took its chapters.
  chapters_.Listen(pc, registry);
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

void LiveSession::SoundOff(const std::string& why) {
  schedule_.clock().CloseCard(audio_.QueuedFrames(), WallNow());
  audio_.Close();
  soundOn_ = false;
  WarnSilent(why);
}

void LiveSession::ToggleRecording(const Frame& frame) {
  recordAsked_ = false;
  if (recorder_) {
    FinishRecording(false);
    return;
  }
  std::error_code ec;
  // Named from the current directory, as the screenshots are.
  const auto path = NextFreeName(std::filesystem::current_path(ec), ".mkv").filename();
  std::string error;
  auto recorder = std::make_unique<Recorder>();
  if (!Recorder::Check(path, &error) ||
      !recorder->Start(path, RecordSettings{}, &error, frame.time)) {
    Report(error);
    return;
  }
  recorder->AddFrame(frame);
  recorder_ = std::move(recorder);
  Report("recording " + path.filename().string() + " (Ctrl+Alt+F5 stops it)");
}

void LiveSession::FinishRecording(bool wait) {
  if (finishing_.joinable()) finishing_.join();
  if (!recorder_) return;
  auto finish = [recorder = std::move(recorder_), marks = chapters_.marks()] {
    std::string error;
    if (recorder->Finish(&error, marks)) {
      Report("recorded " + recorder->Summary());
    } else {
      Report(error);
    }
  };
  if (wait) {
    finish();
  } else {
    finishing_ = std::thread(std::move(finish));
  }
}

void LiveSession::Pace(const Frame& frame) {
  for (;;) {
    const int64_t wall = WallNow();
    FrameSchedule::Step step = schedule_.Next(frame.time, audio_.QueuedFrames(), wall);
    if (step.startDevice) audio_.SetPlaying(true);
    if (step.deviceStuck) SoundOff("the sound device stopped taking sound");
    if (step.show) study_.Show(*step.show);
    if (step.wait > 0) {
      window_.WaitEvents(input_, step.wait);
      polled_ = WallNow();
    } else if (wall - polled_ >= kLongestWithoutEvents) {
      window_.PollEvents(input_);
      polled_ = wall;
    }
    // A still picture is not shown again by itself: one the window lost is.
    if (window_.damaged() && !schedule_.shown().pixels.empty()) study_.Show(schedule_.shown());
    if (closed_ || step.wait == 0 || !pause_.running()) return;
  }
}

void LiveSession::PauseChanged(ShowPause::State now, ShowPause::State before) {
  window_.SetTitleNote(now == ShowPause::State::kRunning ? "" : StateName(now));
  PlaybackClock& clock = schedule_.clock();
  const int64_t wall = WallNow();
  if (before == ShowPause::State::kRunning) {
    clock.Pause(audio_.QueuedFrames(), wall);
    audio_.SetPlaying(false);
  }
  if (now != ShowPause::State::kRunning) return;
  if (silenced_) {
    clock.Restart(pc_ ? pc_->Now() : 0, wall);
  } else {
    // Nothing ran since the pause: the sound goes on from where it stopped.
    clock.Resume(wall);
    if (clock.deviceStarted()) audio_.SetPlaying(true);
  }
}

void LiveSession::HoldWhilePaused(const Frame& frame) {
  if (!pause_.paused()) return;
  // The machine stands at this frame: its picture goes with the panel's state.
  schedule_.ShowNow(frame);
  bool drawn = false;
  while (pause_.paused() && !closed_ && !study_.seeking() && !pc_->poweredOff()) {
    if (InterruptSignal()) {
      pc_->PowerOffNow();
      return;
    }
    if (!study_.open()) {
      window_.ShowPaused(frame);
    } else if (!drawn || study_.TakeRedraw() || window_.damaged()) {
      study_.Show(frame);
    }
    drawn = true;
    window_.WaitEvents(input_, kPausedWait);
  }
  // The picture as it is again, not dimmed, whatever the next frame shows.
  if (!closed_ && !study_.seeking()) study_.Show(frame);
}

void LiveSession::OnFrame(const Frame& frame) {
  if (study_.Hidden(frame)) {
    // A seek's run: unseen and unpaced, the window kept answering.
    constexpr uint64_t kPollEvery = 64;
    if (frame.number % kPollEvery == 0) window_.PollEvents(input_);
    return;
  }
  if (recordAsked_) {
    ToggleRecording(frame);
  } else if (recorder_) {
    recorder_->AddFrame(frame);
  }
  if (!pause_.running()) {
    // A step from a pause: no sound to wait for, each picture at once, as
    // fast as it goes.
    window_.PollEvents(input_);
    schedule_.ShowNow(frame);
    study_.Show(frame);
  } else {
    testStops_.AtFrame(frame.time);
    // With the study view open its panel changes with every frame.
    schedule_.Add(frame, study_.open());
    Pace(frame);
    if (closed_) return;
  }
  if (auto key = typematic_.Due(pc_->Now())) Press(MakeBytes(*key));
  pause_.AtFrame(frame.time);
  HoldWhilePaused(frame);
}

void LiveSession::Play(const SoundCard::Format& format, std::span<const int16_t> samples) {
  if (recorder_) recorder_->Play(format, samples, pc_->Now());
  if (!soundOn_ || samples.empty()) return;
  if (!pause_.running() || study_.seeking()) {
    // A step's or a seek's sound: dropped with what was queued before it,
    // and the sound starts afresh when the show goes on.
    if (!std::exchange(silenced_, true)) {
      schedule_.clock().CloseCard(audio_.QueuedFrames(), WallNow());
      audio_.Flush();
    }
    return;
  }
  silenced_ = false;
  if (!schedule_.clock().cardOpen() || !audio_.IsOpenFor(format)) {
    if (!audio_.Open(format)) {
      SoundOff("cannot open the audio device: " + audio_.failure());
      return;
    }
    schedule_.clock().OpenCard(format.rate, audio_.chunkFrames(), audio_.holdFrames(), pc_->Now(),
                               audio_.askFrames());
    // The device starts on what it holds of silence.  PulseAudio starts a
    // new stream at once when its first sound comes, winding the sink back
    // over what it had already rendered; that stretch must be silence, or
    // it plays ahead of the clock (and a recording of the sink loses it).
    const int64_t lead = audio_.holdFrames();
    audio_.Queue(std::vector<int16_t>(static_cast<size_t>(lead * format.channels), 0));
    schedule_.clock().Queued(pc_->Now(), lead);
  }
  audio_.Queue(samples);
  schedule_.clock().Queued(pc_->Now(), static_cast<int64_t>(samples.size()) / format.channels);
}

void LiveSession::CardFormat(const SoundCard::Format& format) {
  if (format.rate > 0 || !schedule_.clock().cardOpen()) return;
  // What is queued plays out; the wall clock goes on from there.
  schedule_.clock().CloseCard(audio_.QueuedFrames(), WallNow());
  audio_.SetPlaying(true);
}

void LiveSession::FinishSound() {
  if (!soundOn_ || audio_.rate() == 0) return;
  // A run shorter than the device's start still plays what it gave.
  audio_.SetPlaying(true);
  SoundDrain drain(audio_.rate(), audio_.holdFrames() + audio_.chunkFrames());
  constexpr int64_t kFrame = Vga::FrameStart(1);
  while (!closed_ && !InterruptSignal()) {
    const int64_t wall = WallNow();
    const int64_t queued = audio_.QueuedFrames();
    if (const Frame* frame = schedule_.TakeHeard(queued, wall)) study_.Show(*frame);
    const int64_t left = drain.Left(queued, wall);
    if (left == 0) return;
    window_.WaitEvents(input_, std::min(left, kFrame));
  }
}

void LiveSession::OnKey(PcKey key, bool down) {
  // A paused PC takes no key presses; a key let go is let go.
  if (!pause_.running() && down) return;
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
