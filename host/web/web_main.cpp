// The show in a web page: the same virtual PC and programs as the native
// host, with the page (page.js) as window, keyboard and sound card.
#include <emscripten.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/cli/environment.h"
#include "host/recording/sound_timeline.h"
#include "host/recording/wav_writer.h"
#include "host/session/show_programs.h"
#include "host/text/time_text.h"
#include "host/web/page_link.h"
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
// A link that names no moment: said on the page, the show from the start.
EM_JS(void, JsLinkRefused, (const char* why), { Module.page.linkRefused(UTF8ToString(why)); });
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

// Drive C as the first power-on found it, and a fresh copy of it for each
// seek's run again: what a run wrote since does not count.
constexpr const char* kDriveCAtPowerOn = "/power-on/drive-c";
constexpr const char* kSeekDriveC = "/seek/drive-c";

bool CopyDirectory(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::remove_all(to, ec);
  std::filesystem::create_directories(to.parent_path(), ec);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive, ec);
  if (ec) Report("cannot copy " + from.string() + " for a seek: " + ec.message());
  return !ec;
}

void ScheduleKey(Machine& pc, const ScriptedKey& scripted, VirtualTime origin) {
  pc.ScheduleKeyBytes(origin + scripted.time, MakeBytes(scripted.key));
  pc.ScheduleKeyBytes(origin + scripted.time + kScriptedKeyHold, BreakBytes(scripted.key));
}

// What the page's options time, counted from `origin`: power-on, or the
// moment a link names.
void ScheduleFromOrigin(Machine& pc, const PageOptions& options, bool first, VirtualTime origin) {
  for (const auto& scripted : options.keys) ScheduleKey(pc, scripted, origin);
  if (options.until) pc.PowerOffAt(origin + *options.until);
  if (!first) return;
  for (VirtualTime t : options.screenshots) {
    pc.events().Schedule(origin + t, [&pc, t = origin + t](VirtualTime) { KeepScreenshot(pc, t); });
  }
}

// A link starts the show as a new user does, the setup's first choice taken
// (RUN DEMO with the settings it finds) once its menu is up.
constexpr VirtualTime kSetupChoiceAt = 3 * kSecond;

// Where a run starts being shown: power-on, or a link's moment (found by
// the first run, kept for a seek's run again).
struct RunStart {
  std::optional<LinkedMoment> link;
  std::optional<VirtualTime> origin;
};

// One power-on of the show: the first, or a seek's run again (which makes no
// screenshots, WAV or milestones; those are the first run's).
int PowerOn(PageSession& page, const PageOptions& options, const ProgramRegistry& registry,
            bool first, VirtualTime timeOfDay, RunStart& start) {
  Machine::Config config;
  config.timeOfDay = timeOfDay;
  Machine pc(config);
  pc.dos().SetRoots(kShowDir, first ? kDriveC : kSeekDriveC);
  pc.dos().SetPrograms(&registry);
  pc.dos().SetEnvironment(
      BuildEnvironment([](const std::string&) { return std::optional<std::string>(); }, {}));
  page.Attach(pc, registry);
  if (start.link) ScheduleKey(pc, {*FindKeyByName("Enter"), kSetupChoiceAt}, 0);
  if (start.origin) {
    ScheduleFromOrigin(pc, options, first, *start.origin);
  } else {
    page.HideUntilMoment();
    auto reach = [&pc, &page, &options, &start, first](VirtualTime at) {
      start.origin = at;
      ScheduleFromOrigin(pc, options, first, at);
      page.MomentReached();
    };
    if (start.link->part.empty()) {
      // Shown from the first frame at or after the time.
      pc.AddFrameListener([&start, reach](const Frame& frame) {
        if (!start.origin && frame.time >= start.link->time) reach(start.link->time);
      });
    } else {
      pc.AddMilestoneListener([&start, reach](const Machine::Milestone& m) {
        if (!start.origin && m.kind == "start" && m.text == start.link->part) reach(m.time);
      });
    }
  }

  WavWriter wav;
  std::unique_ptr<SoundTimeline> wavTimeline;
  if (first && !options.wav.empty()) {
    if (!wav.Create(options.wav)) {
      Report(wav.error());
      return 1;
    }
    wavTimeline = std::make_unique<SoundTimeline>(wav);
  }
  pc.sound().SetListener([&](const SoundCard::Format& format, std::span<const int16_t> samples) {
    if (page.hidden()) return;
    if (wavTimeline) wavTimeline->Play(format, samples, pc.Now());
    page.Play(format, samples);
  });
  pc.sound().SetFormatListener([&](const SoundCard::Format& format) { page.CardFormat(format); });
  pc.AddFrameListener([&](const Frame& frame) { page.OnFrame(frame); });
  // Which program runs when, for the page's watchers (tests among them).
  pc.AddMilestoneListener([first](const Machine::Milestone& m) {
    if (!first || (m.kind != "start" && m.kind != "end")) return;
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
      if (page.hidden()) {
        // The link's moment never came: the run again from the start says why.
      } else if (options.until) {
        pc.IdleUntil(*start.origin + *options.until);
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
  if (page.hidden()) {
    JsLinkRefused(
        ("the show ends at " + SecondsText(pc.Now()) + " s, before the link's moment").c_str());
    return status;
  }
  for (VirtualTime t : options.screenshots) {
    if (page.study().seekTo()) break;
    if (*start.origin + t > pc.Now()) {
      Report("no picture at " + std::to_string(t / kMillisecond) + " ms");
    }
  }
  // Where the sound ends, as the native WAV does.
  if (wavTimeline && !wavTimeline->FinishAtSoundEnd(pc.Now())) {
    Report(wav.error());
    status = 1;
  }
  if (page.study().seekTo()) return status;
  page.ShowNow();
  JsFinished(status, static_cast<double>(pc.Now() / kMillisecond));
  return status;
}

int Run(const PageOptions& options) {
  JsLoadStorage(kShowDir, kDriveC);
  // Without its copy the show still runs; a seek then ends the run.
  const bool seekable = CopyDirectory(kDriveC, kDriveCAtPowerOn);

  ProgramRegistry registry;
  RegisterShowPrograms(registry);
  const VirtualTime timeOfDay =
      options.headless ? 0 : static_cast<VirtualTime>(JsLocalTimeOfDayMs()) * kMillisecond;
  RunStart start;
  if (options.link.empty()) {
    start.origin = 0;
  } else {
    std::string error;
    start.link = ResolveLink(registry, options.link, error);
    if (!start.link) {
      start.origin = 0;
      JsLinkRefused(error.c_str());
    }
  }
  PageSession page(options);
  session = &page;
  bool first = true;
  int status = PowerOn(page, options, registry, first, timeOfDay, start);
  // A seek runs the show again from power-on, with the same inputs; a link
  // whose moment never came, from the start without it.
  while (page.study().seekTo() || !start.origin) {
    if (!start.origin) {
      start = RunStart{std::nullopt, 0};
    } else {
      first = false;
    }
    if (!seekable || !CopyDirectory(kDriveCAtPowerOn, kSeekDriveC)) {
      JsFinished(1, 0);
      break;
    }
    status = PowerOn(page, options, registry, first, timeOfDay, start);
  }
  session = nullptr;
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

// An action of the page's study view (its keys and buttons); 1 when known.
EMSCRIPTEN_KEEPALIVE int kalvero_study(const char* action) {
  auto* s = kalvero::host::session;
  return s && s->study().Act(action) ? 1 : 0;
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
