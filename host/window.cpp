#include "host/window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/frame_pixels.h"
#include "host/sdl_keys.h"

namespace kalvero::host {

Window::~Window() {
  if (window_) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

bool Window::Open(Aspect aspect, bool fullscreen, std::string* error) {
  aspect_ = aspect;
  // The X11 shared-memory surface; the user's environment can still choose.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  // Without a display SDL falls back to a driver that shows nothing: a run
  // nobody can see.  Only a user who names such a driver gets one.
  const char* driver = SDL_GetCurrentVideoDriver();
  bool invisible =
      driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
  if (invisible && !std::getenv("SDL_VIDEODRIVER")) {
    *error = "no display";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  int w = 0, h = 0;
  DefaultWindowSize(aspect, w, h);
  Uint32 flags = SDL_WINDOW_RESIZABLE;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ =
      SDL_CreateWindow("KALVERO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window_) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  SDL_ShowCursor(SDL_DISABLE);
  return true;
}

// Returns a half-open range from the first to the last differing row, with the rows between
// included: changes in rows 50 and 120 give {50, 121}. Equal frames of 200 rows give {200, 200},
// which Draw takes as nothing to do. A new palette can recolour any row, so it counts as all of
// them. The comparison needs both frames to be the same size; Draw sees to that by setting
// needsRedraw_ first when the size differs.
std::pair<int, int> Window::ChangedRows(const Frame& frame) const {
  if (needsRedraw_ || frame.dac != shownDac_) return {0, frame.height};
  auto rowDiffers = [&](int row) {
    size_t at = static_cast<size_t>(row) * static_cast<size_t>(frame.width);
    return std::memcmp(&frame.pixels[at], &shownPixels_[at], static_cast<size_t>(frame.width)) != 0;
  };
  int first = 0;
  while (first < frame.height && !rowDiffers(first)) ++first;
  int last = frame.height;
  while (last > first && !rowDiffers(last - 1)) --last;
  return {first, last};
}

void Window::ShowPaused(const Frame& frame) {
  if (!window_ || frame.pixels.empty()) return;
  if (pausedShown_ && !needsRedraw_) return;
  const bool titled = pausedShown_;
  pausedShown_ = false;
  Frame dimmed = frame;
  for (uint8_t& component : dimmed.dac) component = static_cast<uint8_t>(component / 3);
  needsRedraw_ = true;
  Show(dimmed);
  if (!titled) SDL_SetWindowTitle(window_, "KALVERO (paused)");
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  // Two upright bars in the middle of the picture, as players show a pause.
  const Rect place = place_;
  const int h = place.h / 4, w = std::max(place.h / 20, 2);
  const int x = place.x + place.w / 2, y = place.y + (place.h - h) / 2;
  const Uint32 white = SDL_MapRGB(surface->format, 255, 255, 255);
  SDL_Rect bars[2] = {{x - 2 * w, y, w, h}, {x + w, y, w, h}};
  SDL_FillRects(surface, bars, 2, white);
  SDL_UpdateWindowSurface(window_);
  pausedShown_ = true;
  // What shows is not the frame: the next Show draws all of it again.
  needsRedraw_ = false;
  shownDac_ = {};
}

void Window::Show(const Frame& frame) {
  Draw(frame, aspect_);
}

void Window::ShowWhole(const Frame& frame) {
  // ChangedRows compares pixels and palette but not the aspect, so the same frame in another shape
  // would otherwise pass for unchanged. Draw clears the flag, hence setting it again afterwards.
  needsRedraw_ = true;
  Draw(frame, Aspect::kSquare);
  // The next picture of the show is drawn whole too.
  needsRedraw_ = true;
}

void Window::SetSideWidth(int width) {
  if (width == sideWidth_ || !window_) return;
  // A full-screen or maximized window keeps its size, and the picture gives up the room instead.
  if (!(SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED))) {
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetWindowPosition(window_, &x, &y);
    // Only the difference is added, so the picture's share stays the same: a window of 800 whose
    // side goes from 0 to 200 becomes 1000, and 800 again when the side closes.
    int wanted = std::max(w + width - sideWidth_, 1);
    // Kept on the screen: moved left, or narrower when the screen is.
    SDL_Rect bounds;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetDisplayUsableBounds(display, &bounds) == 0) {
      wanted = std::min(wanted, bounds.w);
      // On a screen 1920 wide starting at 0, a window at 1100 that grows to 1000 would end at
      // 2100, so it moves to 920.
      if (x + wanted > bounds.x + bounds.w) {
        SDL_SetWindowPosition(window_, std::max(bounds.x, bounds.x + bounds.w - wanted), y);
      }
    }
    SDL_SetWindowSize(window_, wanted, h);
  }
  sideWidth_ = width;
  needsRedraw_ = true;
  sideDamaged_ = true;
}

void Window::ShowCursor(bool on) {
  SDL_ShowCursor(on ? SDL_ENABLE : SDL_DISABLE);
}

void Window::Draw(const Frame& frame, Aspect aspect) {
  if (!window_ || frame.pixels.empty()) return;
  if (pausedShown_) {
    pausedShown_ = false;
    needsRedraw_ = true;
    SDL_SetWindowTitle(window_, "KALVERO");
  }
  // Another mode puts the picture elsewhere: the old one must go entirely.
  if (frame.width != shownWidth_ || frame.height != shownHeight_) needsRedraw_ = true;
  auto [rowBegin, rowEnd] = ChangedRows(frame);
  if (rowBegin >= rowEnd) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  const int pictureWidth = std::max(surface->w - sideWidth_, 1);
  Rect place = PlacePicture(frame.width, frame.height, pictureWidth, surface->h, aspect);
  place_ = place;
  const std::array<uint32_t, 256> argb = PaletteArgb(frame);
  if (needsRedraw_) {
    SDL_Rect area{0, 0, pictureWidth, surface->h};
    SDL_FillRect(surface, &area, SDL_MapRGB(surface->format, 0, 0, 0));
  }
  if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
  RowSpan drawn;
  if (surface->format->BytesPerPixel == 4) {
    std::array<uint32_t, 256> palette{};
    for (size_t i = 0; i < palette.size(); ++i) {
      palette[i] = SDL_MapRGB(surface->format, static_cast<Uint8>(argb[i] >> 16),
                              static_cast<Uint8>(argb[i] >> 8), static_cast<Uint8>(argb[i]));
    }
    drawn = ScaleFrame(frame, palette, static_cast<uint32_t*>(surface->pixels), surface->pitch / 4,
                       place.x, place.y, place.w, place.h, rowBegin, rowEnd);
  } else {
    // Rare 16- or 24-bit visuals: scale at 32 bits, then let SDL convert.
    staging_.resize(static_cast<size_t>(place.w) * static_cast<size_t>(place.h));
    drawn =
        ScaleFrame(frame, argb, staging_.data(), place.w, 0, 0, place.w, place.h, 0, frame.height);
    auto* target = static_cast<uint8_t*>(surface->pixels) + place.y * surface->pitch +
                   place.x * surface->format->BytesPerPixel;
    SDL_ConvertPixels(place.w, place.h, SDL_PIXELFORMAT_ARGB8888, staging_.data(), place.w * 4,
                      surface->format->format, target, surface->pitch);
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  if (needsRedraw_) {
    SDL_Rect area{0, 0, pictureWidth, surface->h};
    SDL_UpdateWindowSurfaceRects(window_, &area, 1);
  } else {
    SDL_Rect band{place.x, place.y + drawn.first, place.w, drawn.last - drawn.first};
    SDL_UpdateWindowSurfaceRects(window_, &band, 1);
  }
  shownPixels_ = frame.pixels;
  shownDac_ = frame.dac;
  shownWidth_ = frame.width;
  shownHeight_ = frame.height;
  needsRedraw_ = false;
}

void Window::ToggleFullscreen() {
  bool on = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needsRedraw_ = true;
  sideDamaged_ = true;
}

// Returns true when the key is used up here. A press that was taken is remembered, so its release
// is withheld as well, even if Alt or Ctrl was let go first; the PC would otherwise see a release
// without a press. Repeats are taken but do not act, so holding F11 toggles once.
bool Window::HandleShortcut(const SDL_KeyboardEvent& key, const Input& input) {
  SDL_Scancode code = key.keysym.scancode;
  if (key.type == SDL_KEYUP) return shortcutKeysDown_.erase(code) > 0;
  bool alt = key.keysym.mod & KMOD_ALT;
  bool ctrl = key.keysym.mod & KMOD_CTRL;
  if ((code == SDL_SCANCODE_RETURN && alt) || code == SDL_SCANCODE_F11) {
    if (!key.repeat) ToggleFullscreen();
  } else if (code == SDL_SCANCODE_F5 && ctrl && alt) {
    if (!key.repeat && input.record) input.record();
  } else if (code == SDL_SCANCODE_F5 && ctrl) {
    if (!key.repeat && input.screenshot) input.screenshot();
  } else if (code == SDL_SCANCODE_PAUSE && alt) {
    if (!key.repeat && input.pause) input.pause();
  } else {
    return false;
  }
  shortcutKeysDown_.insert(code);
  return true;
}

void Window::PollEvents(const Input& input) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) Handle(event, input);
}

void Window::WaitEvents(const Input& input, int64_t timeout) {
  constexpr int64_t kMs = 1'000'000;
  constexpr int64_t kLongest = 1000;
  // Nanoseconds are rounded to the nearest millisecond and kept within 1 to 1000: 16,700,000 gives
  // 17, and 400,000 rounds to 0 and becomes 1. The wait ends early when an event comes, so callers
  // cannot count on the full time having passed.
  const int ms = static_cast<int>(std::clamp<int64_t>((timeout + kMs / 2) / kMs, 1, kLongest));
  SDL_Event event;
  if (!SDL_WaitEventTimeout(&event, ms)) return;
  Handle(event, input);
  PollEvents(input);
}

void Window::Handle(const SDL_Event& event, const Input& input) {
  switch (event.type) {
    case SDL_QUIT:
      if (input.close) input.close();
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        needsRedraw_ = true;
        sideDamaged_ = true;
      }
      break;
    case SDL_MOUSEMOTION:
      if (input.mouse) input.mouse(event.motion.x, event.motion.y);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (HandleShortcut(event.key, input)) break;
      if (input.hostKey && input.hostKey(event.key)) break;
      // The PC keyboard repeats by itself (Typematic); SDL's repeats are dropped.
      if (event.key.repeat) break;
      if (auto key = PcKeyOf(event.key.keysym.scancode); key && input.key) {
        input.key(*key, event.type == SDL_KEYDOWN);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace kalvero::host
