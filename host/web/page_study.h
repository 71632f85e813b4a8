#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "host/study/study_panel.h"
#include "host/window/show_pause.h"
#include "host/window/viewport.h"
#include "platform/frame.h"

namespace kalvero {
class Machine;
}

namespace kalvero::host {

// The study view in the page, as the native one (host/study/study_view.*):
// the panel of the moment shown, pause and step on the run's one pause,
// memory views, and seeks by a fresh power-on run unseen up to the frame
// asked for.  The page (study.js) draws the panel and sends the actions.
class PageStudy {
 public:
  explicit PageStudy(ShowPause& pause);

  // A new power-on: the first, or a seek's run again.
  void Attach(Machine& pc, const ProgramRegistry& registry);
  // An action of the page's keys or buttons: "view" (open or close), "pause",
  // "frame", "second", "back", "start", "memory".  False when unknown.
  bool Act(std::string_view action);
  bool open() const { return open_; }
  // Opens on "picture", "planes" or "memory" (the picture when empty).
  void Open(std::string_view view);

  // True for the frames a seek runs through unseen; at the frame asked for
  // the view opens, paused.
  bool Hidden(const Frame& frame);
  // The frame a seek asked for; the machine has been switched off for it.
  std::optional<uint64_t> seekTo() const { return seekTo_; }

  // What the canvas shows of this frame: the frame itself, or a memory view
  // (with the page the monitor shows framed).
  const Frame& Picture(const Frame& frame);
  std::optional<Rect> framed() const { return framed_; }
  // The panel of the frame shown, to the page (only while the view is open).
  void Publish();
  // True once after something on show changed while the frame stands still.
  bool TakeRedraw() { return std::exchange(redraw_, false); }

 private:
  enum class View : uint8_t { kPicture, kPlanes, kMemory };
  void SeekTo(uint64_t frame);

  ShowPause& pause_;
  Machine* pc_ = nullptr;
  StudyProbe probe_;
  bool open_ = false;
  View view_ = View::kPicture;
  bool redraw_ = false;
  std::optional<uint64_t> seekTo_;
  double seekWallStart_ = 0;
  std::string seekNote_;
  uint64_t shownNumber_ = 0;
  VirtualTime shownTime_ = 0;
  Frame memory_;
  std::optional<Rect> framed_;
};

}  // namespace kalvero::host
