// The show in a web page: the same virtual PC and programs as the native
// host, with the page (page.js) as window, keyboard and sound card.
#include <emscripten.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "host/cli/environment.h"
#include "host/recording/sound_timeline.h"
#include "host/recording/wav_writer.h"
#include "host/session/show_programs.h"
#include "host/web/page_session.h"
#include "host/window/frame_pixels.h"
#include "platform/dos.h"
#include "platform/dos_errors.h"
#include "platform/machine.h"
#include "support/report.h"

namespace kalvero::host {
namespace {

// The show directory is preloaded into the page and read-only, as on a CD;
// drive C is kept in the browser's storage.
constexpr const char* kShowDir = "/show";
constexpr const char* kDriveC = "/drive-c";
constexpr const char* kShowProgram = "KALVERO.EXE";

PageSession* session = nullptr;

EM_ASYNC_JS(void, JsLoadStorage, (const char* show, const char* driveC),
            { await Module.page.loadStorage(UTF8ToString(show), UTF8ToString(driveC)); });
EM_JS(void, JsKeepScreenshot, (double ms, const uint32_t* pixels, int width, int height), {
  Module.page.keepScreenshot(ms, HEAPU8.slice(pixels, pixels + width * height * 4), width, height);
});
EM_JS(void, JsMilestone, (const char* kind, const char* text, double virtualMs), {
  Module.page.milestones.push(
      {kind : UTF8ToString(kind), text : UTF8ToString(text), ms : virtualMs});
});
EM_JS(void, JsFinished, (int status, double virtualMs),
      { Module.page.finished(status, virtualMs); });
EM_JS(double, JsLocalTimeOfDayMs, (), {
  const d = new Date();
  return ((d.getHours() * 60 + d.getMinutes()) * 60 + d.getSeconds()) * 1000;
});

void KeepScreenshot(Machine& pc, VirtualTime t) {
  Frame frame = pc.PictureNow();
  std::vector<uint32_t> argb(static_cast<size_t>(frame.width) * frame.height);
  FrameToArgb(frame, argb);
  for (uint32_t& p : argb) p = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
  JsKeepScreenshot(static_cast<double>(t / kMillisecond), argb.data(), frame.width, frame.height);
}

int Run(const PageOptions& options) {
  JsLoadStorage(kShowDir, kDriveC);

  ProgramRegistry registry;
  RegisterShowPrograms(registry);

  Machine::Config config;
  config.timeOfDay =
      options.headless ? 0 : static_cast<VirtualTime>(JsLocalTimeOfDayMs()) * kMillisecond;
  Machine pc(config);
  pc.dos().SetRoots(kShowDir, kDriveC);
  pc.dos().SetPrograms(&registry);
  pc.dos().SetEnvironment(
      BuildEnvironment([](const std::string&) { return std::optional<std::string>(); }, {}));
  for (const auto& scripted : options.keys) {
    pc.ScheduleKeyBytes(scripted.time, MakeBytes(scripted.key));
    pc.ScheduleKeyBytes(scripted.time + kScriptedKeyHold, BreakBytes(scripted.key));
  }
  if (options.until) pc.PowerOffAt(*options.until);
  for (VirtualTime t : options.screenshots) {
    pc.events().Schedule(t, [&pc, t](VirtualTime) { KeepScreenshot(pc, t); });
  }

  PageSession page(pc, options);
  session = &page;
  WavWriter wav;
  std::unique_ptr<SoundTimeline> wavTimeline;
  if (!options.wav.empty()) {
    if (!wav.Create(options.wav)) {
      Report(wav.error());
      return 1;
    }
    wavTimeline = std::make_unique<SoundTimeline>(wav);
  }
  pc.sound().SetListener([&](const SoundCard::Format& format, std::span<const int16_t> samples) {
    if (wavTimeline) wavTimeline->Play(format, samples, pc.Now());
    page.Play(format, samples);
  });
  pc.sound().SetFormatListener([&](const SoundCard::Format& format) { page.CardFormat(format); });
  pc.AddFrameListener([&](const Frame& frame) { page.OnFrame(frame); });
  // Which program runs when, for the page's watchers (tests among them).
  pc.AddMilestoneListener([](const Machine::Milestone& m) {
    if (m.kind != "start" && m.kind != "end") return;
    const std::string kind(m.kind);
    JsMilestone(kind.c_str(), m.text.c_str(), static_cast<double>(m.time / kMillisecond));
  });

  int status = 0;
  try {
    uint16_t error = pc.dos().Exec(kShowProgram, "");
    if (error) {
      Report("cannot start the show: " + std::string(DosErrorText(error)));
      status = 1;
    } else {
      status = pc.dos().ReturnCode() & 0xFF;
      if (options.until) {
        pc.IdleUntil(*options.until);
      } else if (!options.headless) {
        page.HoldPicture();
      }
    }
  } catch (const PowerOff&) {
    // --until: the run's own end.
  } catch (const MachineFault& fault) {
    Report(std::string("the virtual PC crashed: ") + fault.what());
    status = 1;
  }
  for (VirtualTime t : options.screenshots) {
    if (t > pc.Now()) Report("no picture at " + std::to_string(t / kMillisecond) + " ms");
  }
  // Where the sound ends, as the native WAV does.
  if (wavTimeline && !wavTimeline->FinishAtSoundEnd(pc.Now())) {
    Report(wav.error());
    status = 1;
  }
  session = nullptr;
  JsFinished(status, static_cast<double>(pc.Now() / kMillisecond));
  return status;
}

}  // namespace
}  // namespace kalvero::host

extern "C" {

// A key from the page; 1 when the PC has it (the page then keeps the browser
// from acting on it too).
EMSCRIPTEN_KEEPALIVE int kalvero_key(const char* domCode, int down) {
  auto* s = kalvero::host::session;
  return s && s->Key(domCode, down != 0) ? 1 : 0;
}

}  // extern "C"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  kalvero::host::PageOptions options;
  std::string error;
  if (!kalvero::host::ParsePageOptions(args, options, error)) {
    kalvero::Report(error);
    return 2;
  }
  return kalvero::host::Run(options);
}
