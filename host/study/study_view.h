#pragma once
#include <SDL.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/study/study_panel.h"
#include "host/window/show_pause.h"
#include "platform/frame.h"

namespace kalvero {
class Machine;
}

namespace kalvero::host {

class Window;

// The study view beside the picture: the panel of the moment shown, pause and
// step, memory views, and seeks.  A running program cannot be saved, but a
// run is exact: a seek switches the machine off and the session runs the show
// again from power-on with the same inputs, unseen and unpaced, up to the
// frame asked for, where the view comes back paused.
class StudyView {
 public:
  static constexpr int kSideWidth = 392;

  // Pauses and steps are `pause`'s, the one the window's Alt+Pause acts on.
  StudyView(Window& window, ShowPause& pause);

  // A new power-on: the first, or a seek's run again.
  void Attach(Machine& pc, const ProgramRegistry& registry);
  // Opening or closing leaves the pause as it is.
  void Open();
  void Close();
  bool open() const { return open_; }

  // F12 always; every other key while open.  True when the key was taken.
  bool OnKey(const SDL_KeyboardEvent& key);
  void OnMouse(int x, int y);

  // True for the frames a seek runs through unseen; at the frame asked for
  // the view opens, paused.
  bool Hidden(const Frame& frame);
  bool seeking() const { return seekTo_.has_value(); }
  // The picture (or memory view) and the panel of this frame.
  void Show(const Frame& frame);
  // True once after something on show changed while the frame stands still
  // (a key, the mouse, the pause): Show draws it again.
  bool TakeRedraw() { return std::exchange(redraw_, false); }
  // The frame a seek asked for; the machine has been switched off for it.
  std::optional<uint64_t> seekTo() const { return seekTo_; }

 private:
  enum class View { kPicture, kPlanes, kMemory };
  void SeekTo(uint64_t frame);
  void DrawSide(bool all);
  void DrawPicture(const Frame& frame);

  Window& window_;
  ShowPause& pause_;
  Machine* pc_ = nullptr;
  StudyProbe probe_;
  bool open_ = false;
  std::optional<uint64_t> seekTo_;
  int64_t seekWallStart_ = 0;
  std::string seekNote_;
  View view_ = View::kPicture;
  bool redraw_ = false;
  uint64_t shownNumber_ = 0;
  VirtualTime shownTime_ = 0;
  std::optional<int> hovered_;  // the palette entry under the mouse
  // What the side shows now, so only what changed is drawn again.
  std::vector<std::string> drawnLines_;
  std::array<uint8_t, 768> drawnDac_{};
  bool dacDrawn_ = false;
};

}  // namespace kalvero::host
