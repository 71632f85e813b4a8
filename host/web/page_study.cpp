#include "host/web/page_study.h"

#include <emscripten.h>

#include <cstdio>

#include "host/study/study_memory.h"
#include "host/study/study_notes.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "support/report.h"

namespace kalvero::host {

// The page's half lives in study.js as Module.page.study.
EM_JS(void, JsStudyOpen, (int open), { Module.page.study.setOpen(open != 0); });
EM_JS(void, JsStudyShow,
      (const char* state, const char* view, const char* lines, const char* panelJson,
       const char* seekNote),
      {
        Module.page.study.show({
          state : UTF8ToString(state),
          view : UTF8ToString(view),
          lines : UTF8ToString(lines).split('\n'),
          panel : JSON.parse(UTF8ToString(panelJson)),
          seek : UTF8ToString(seekNote)
        });
      });

PageStudy::PageStudy(ShowPause& pause) : pause_(pause) {
  pause_.AddListener([this](ShowPause::State, ShowPause::State) { redraw_ = true; });
}

void PageStudy::Attach(Machine& pc, const ProgramRegistry& registry) {
  pc_ = &pc;
  probe_ = StudyProbe();
  probe_.Listen(pc, registry);
}

void PageStudy::SeekTo(uint64_t frame) {
  seekTo_ = frame;
  seekWallStart_ = emscripten_get_now();
  pc_->PowerOffNow();
}

void PageStudy::Open(std::string_view view) {
  if (!open_) Act("view");
  view_ = view == "planes" ? View::kPlanes : view == "memory" ? View::kMemory : View::kPicture;
  redraw_ = true;
}

bool PageStudy::Act(std::string_view action) {
  if (action == "view") {
    open_ = !open_;
    if (!open_) view_ = View::kPicture;
    JsStudyOpen(open_ ? 1 : 0);
    redraw_ = true;
    return true;
  }
  // Nothing during a seek.
  const bool known = action == "pause" || action == "frame" || action == "second" ||
                     action == "back" || action == "start" || action == "memory";
  if (!known || seekTo_ || !pc_) return known;
  // The pause is the page's too (Alt+Pause); the rest is the open view's.
  if (action == "pause") {
    pause_.Toggle();
  } else if (!open_) {
    return true;
  } else if (action == "frame") {
    pause_.StepFrames(1);
  } else if (action == "second") {
    pause_.StepUntil(shownTime_ + kSecond);
  } else if (action == "back") {
    if (pause_.paused() && shownNumber_ > 0) SeekTo(FrameAtOrAfter(shownTime_ - kSecond));
  } else if (action == "start") {
    const uint64_t start = FrameAtOrAfter(probe_.programStart());
    if (pause_.paused() && start < shownNumber_) SeekTo(start);
  } else {
    view_ = view_ == View::kPicture  ? View::kPlanes
            : view_ == View::kPlanes ? View::kMemory
                                     : View::kPicture;
    redraw_ = true;
  }
  return true;
}

bool PageStudy::Hidden(const Frame& frame) {
  if (!seekTo_) return false;
  if (frame.number < *seekTo_) return true;
  char text[96];
  std::snprintf(text, sizeof text, "seek to frame %llu took %.2f s",
                static_cast<unsigned long long>(frame.number),
                (emscripten_get_now() - seekWallStart_) / 1000.0);
  seekNote_ = text;
  Report(seekNote_);
  seekTo_.reset();
  if (!open_) Act("view");
  pause_.Pause();
  return false;
}

const Frame& PageStudy::Picture(const Frame& frame) {
  shownNumber_ = frame.number;
  shownTime_ = frame.time;
  framed_.reset();
  if (!open_ || view_ == View::kPicture || !pc_) return frame;
  const Vga& vga = pc_->vga();
  if (view_ == View::kPlanes) {
    memory_ = PlanesPicture(vga);
  } else {
    memory_ = MemoryPicture(vga);
    framed_ = ShownPage(vga);
  }
  memory_.number = frame.number;
  memory_.time = frame.time;
  return memory_;
}

void PageStudy::Publish() {
  if (!open_ || !pc_) return;
  const StudyPanel panel = probe_.Read(*pc_);
  std::string lines;
  for (const std::string& line : PanelLines(panel, kNoteColumns)) lines += line + "\n";
  if (!lines.empty()) lines.pop_back();
  const char* view = view_ == View::kPicture  ? "picture"
                     : view_ == View::kPlanes ? "the four planes"
                                              : "all 256 KB";
  JsStudyShow(std::string(StateName(pause_.state())).c_str(), view, lines.c_str(),
              PanelJson(panel).c_str(), seekNote_.c_str());
}

}  // namespace kalvero::host
