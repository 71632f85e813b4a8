#pragma once
#include <SDL.h>

#include <array>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/window/pc_keys.h"
#include "host/window/viewport.h"
#include "platform/frame.h"

namespace kalvero::host {

// The SDL window that shows the virtual PC's monitor: titled KALVERO,
// resizable, nearest-neighbour scaling at the chosen aspect, fullscreen on
// Alt+Enter and F11, a screenshot on Ctrl+F5, a recording on Ctrl+Alt+F5,
// pause on Alt+Pause (the session's to act on).  Other keys go to the PC.
//
// Where the host has a GPU, SDL's renderer scales: the picture goes to a
// texture of its own size, only the rows that changed, and the GPU draws it
// into the window.  Without one (a software rasteriser, or no renderer at
// all) we scale the changed rows straight into the window's surface: SDL's
// own stretching, or a GL renderer on the CPU, costs several times as much.
// SDL_RENDER_DRIVER, when set, names the renderer to use whatever it is.
class Window {
 public:
  struct Input {
    std::function<void(PcKey key, bool down)> key;
    std::function<void()> close;
    std::function<void()> screenshot;
    std::function<void()> pause;
    std::function<void()> record;
    // Sees every key first; true keeps it from the PC (the study view's keys).
    std::function<bool(const SDL_KeyboardEvent& key)> hostKey;
    std::function<void(int x, int y)> mouse;
  };

  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool Open(Aspect aspect, bool fullscreen, std::string* error);
  // The SDL renderer drawing the window ("opengl", ...), or "" when the
  // picture is scaled into the window's surface.
  std::string rendererName() const;
  void Show(const Frame& frame);
  // The picture dimmed, with a pause sign over it; Show puts the picture
  // back as it is.
  void ShowPaused(const Frame& frame);
  // "KALVERO (note)" in the title bar, or "KALVERO" for an empty note.
  void SetTitleNote(std::string_view note);
  // A picture of its own shape (a memory view): square pixels, drawn whole.
  void ShowWhole(const Frame& frame);
  // Keeps `width` pixels on the right for the study view, the window made
  // that much wider (or narrower again for 0) unless it is fullscreen.
  void SetSideWidth(int width);
  int sideWidth() const { return sideWidth_; }
  // Where the last picture went in the window.
  Rect picturePlace() const { return place_; }
  void ShowCursor(bool on);
  // Where the study view paints its side and its marks over the picture:
  // the window's surface, or, with a renderer, a surface laid over the
  // picture (clear where nothing is painted).  Null when there is none.
  SDL_Surface* Canvas();
  // Shows what was painted on the canvas in these rectangles.
  void PresentCanvas(const std::vector<SDL_Rect>& rects);
  // How many times a picture went to the window (a drawing of its own, not
  // the canvas's): an unchanged one is not sent again.
  uint64_t pictureUpdates() const { return pictureUpdates_; }
  // The window was resized or uncovered since the picture was last drawn.
  bool damaged() const { return damaged_; }
  // True once after the window was resized or uncovered: the side needs drawing.
  bool TakeSideDamaged() { return std::exchange(sideDamaged_, false); }
  // Takes the events there are.
  void PollEvents(const Input& input);
  // Waits for an event, at most `timeout` ns of wall time (rounded to the
  // millisecond, at least one), and takes it and those behind it.
  void WaitEvents(const Input& input, int64_t timeout);
  void ToggleFullscreen();
  SDL_Window* handle() const { return window_; }

 private:
  void Draw(const Frame& frame, Aspect aspect);
  void DrawOnSurface(const Frame& frame, Aspect aspect, std::pair<int, int> rows);
  // SDL's renderer, if the user names one or there is a GPU; true with one.
  bool OpenRenderer();
  void DrawWithRenderer(const Frame& frame, Aspect aspect, std::pair<int, int> rows);
  // The renderer's whole window: picture, canvas, pause sign.
  void Present();
  // The canvas's rectangles to the GPU.
  void PresentCanvasRects(const std::vector<SDL_Rect>& rects);
  void DropTextures();
  void DropCanvas();
  // The pause sign's two bars over the picture's place.
  void PauseBars(SDL_Rect bars[2]) const;
  // The source rows [first, last) that differ from what the window shows.
  std::pair<int, int> ChangedRows(const Frame& frame) const;
  // Host shortcuts; true when the key press was one (and is kept from the PC).
  bool HandleShortcut(const SDL_KeyboardEvent& key, const Input& input);
  void Handle(const SDL_Event& event, const Input& input);

  Aspect aspect_ = Aspect::kFourThree;
  SDL_Window* window_ = nullptr;
  bool gpu_ = false;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* picture_ = nullptr;  // the picture at its own size
  int textureWidth_ = 0, textureHeight_ = 0;
  SDL_Surface* canvas_ = nullptr;   // with a renderer: the study view's paint
  SDL_Texture* overlay_ = nullptr;  // the canvas on the GPU
  bool overlayUsed_ = false;        // something was painted on it
  uint64_t pictureUpdates_ = 0;
  std::vector<uint32_t> staging_;  // for surfaces that are not 32-bit
  // What the window shows now, so an unchanged picture is not sent again.
  std::vector<uint8_t> shownPixels_;
  std::array<uint8_t, 768> shownDac_{};
  int shownWidth_ = 0, shownHeight_ = 0;
  bool needsRedraw_ = true;
  bool damaged_ = false;
  bool pausedShown_ = false;
  std::string title_;  // as set
  int sideWidth_ = 0;
  bool sideDamaged_ = false;
  Rect place_;
  std::set<SDL_Scancode> shortcutKeysDown_;
};

}  // namespace kalvero::host
