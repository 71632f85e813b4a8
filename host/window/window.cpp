#include "host/window/window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/window/frame_pixels.h"
#include "host/window/gpu_probe.h"
#include "host/window/sdl_keys.h"

namespace kalvero::host {

namespace {
constexpr const char* kTitle = "KALVERO";
}  // namespace

Window::~Window() {
  DropTextures();
  DropCanvas();
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) {
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
}

std::string Window::rendererName() const {
  SDL_RendererInfo info;
  if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0) return "";
  return info.name;
}

bool Window::OpenRenderer() {
  // Our pictures are timed by the sound: a present must not wait for the
  // monitor's refresh.
  SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_OVERRIDE);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  // A renderer the user names is used whatever it is; otherwise only one on
  // a GPU.
  const char* named = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
  if (named && *named) {
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
  } else if (gpu_) {
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
  }
  return renderer_ != nullptr;
}

void Window::DropCanvas() {
  if (canvas_) SDL_FreeSurface(canvas_);
  if (overlay_) SDL_DestroyTexture(overlay_);
  canvas_ = nullptr;
  overlay_ = nullptr;
  overlayUsed_ = false;
}

void Window::DropTextures() {
  if (picture_) SDL_DestroyTexture(picture_);
  if (overlay_) SDL_DestroyTexture(overlay_);
  picture_ = overlay_ = nullptr;
  textureWidth_ = textureHeight_ = 0;
}

bool Window::Open(Aspect aspect, bool fullscreen, std::string* error) {
  aspect_ = aspect;
  // Asked before our own video starts (see gpu_probe.h).
  gpu_ = AcceleratedRendererHasAGpu();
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
  // Hidden until the renderer is chosen: making one may make the window again.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(kTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  title_ = kTitle;
  if (!window_) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return false;
  }
  OpenRenderer();
  SDL_ShowWindow(window_);
  SDL_ShowCursor(SDL_DISABLE);
  return true;
}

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
  pausedShown_ = false;
  Frame dimmed = frame;
  for (uint8_t& component : dimmed.dac) component = static_cast<uint8_t>(component / 3);
  needsRedraw_ = true;
  Show(dimmed);
  pausedShown_ = true;
  if (renderer_) {
    Present();
  } else if (SDL_Surface* surface = SDL_GetWindowSurface(window_)) {
    SDL_Rect bars[2];
    PauseBars(bars);
    SDL_FillRects(surface, bars, 2, SDL_MapRGB(surface->format, 255, 255, 255));
    SDL_UpdateWindowSurface(window_);
  }
  // What shows is not the frame: the next Show draws all of it again.
  needsRedraw_ = false;
  shownDac_ = {};
}

void Window::SetTitleNote(std::string_view note) {
  std::string title =
      note.empty() ? std::string(kTitle) : std::string(kTitle) + " (" + std::string(note) + ")";
  if (!window_ || title == title_) return;
  SDL_SetWindowTitle(window_, title.c_str());
  title_ = std::move(title);
}

void Window::PauseBars(SDL_Rect bars[2]) const {
  // Two upright bars in the middle of the picture, as players show a pause.
  const Rect place = place_;
  const int h = place.h / 4, w = std::max(place.h / 20, 2);
  const int x = place.x + place.w / 2, y = place.y + (place.h - h) / 2;
  bars[0] = {x - 2 * w, y, w, h};
  bars[1] = {x + w, y, w, h};
}

void Window::Show(const Frame& frame) {
  Draw(frame, aspect_);
}

void Window::ShowWhole(const Frame& frame) {
  needsRedraw_ = true;
  Draw(frame, Aspect::kSquare);
  // The next picture of the show is drawn whole too.
  needsRedraw_ = true;
}

void Window::SetSideWidth(int width) {
  if (width == sideWidth_ || !window_) return;
  if (!(SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED))) {
    int w = 0, h = 0, x = 0, y = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetWindowPosition(window_, &x, &y);
    int wanted = std::max(w + width - sideWidth_, 1);
    // Kept on the screen: moved left, or narrower when the screen is.
    SDL_Rect bounds;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (display >= 0 && SDL_GetDisplayUsableBounds(display, &bounds) == 0) {
      wanted = std::min(wanted, bounds.w);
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
  }
  // Another mode puts the picture elsewhere: the old one must go entirely.
  if (frame.width != shownWidth_ || frame.height != shownHeight_) needsRedraw_ = true;
  const std::pair<int, int> rows = ChangedRows(frame);
  if (rows.first >= rows.second) return;
  if (renderer_) {
    DrawWithRenderer(frame, aspect, rows);
  } else {
    DrawOnSurface(frame, aspect, rows);
  }
  ++pictureUpdates_;
  shownPixels_ = frame.pixels;
  shownDac_ = frame.dac;
  shownWidth_ = frame.width;
  shownHeight_ = frame.height;
  needsRedraw_ = false;
  damaged_ = false;
}

void Window::DrawOnSurface(const Frame& frame, Aspect aspect, std::pair<int, int> rows) {
  auto [rowBegin, rowEnd] = rows;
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
}

void Window::DrawWithRenderer(const Frame& frame, Aspect aspect, std::pair<int, int> rows) {
  if (!picture_ || textureWidth_ != frame.width || textureHeight_ != frame.height) {
    if (picture_) SDL_DestroyTexture(picture_);
    picture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 frame.width, frame.height);
    if (!picture_) return;
    SDL_SetTextureScaleMode(picture_, SDL_ScaleModeNearest);
    textureWidth_ = frame.width;
    textureHeight_ = frame.height;
    rows = {0, frame.height};
  }
  // The changed rows at the picture's own size; the GPU scales.
  const std::array<uint32_t, 256> argb = PaletteArgb(frame);
  SDL_Rect band{0, rows.first, frame.width, rows.second - rows.first};
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(picture_, &band, &pixels, &pitch) != 0) return;
  for (int y = rows.first; y < rows.second; ++y) {
    LookUpColours(&frame.pixels[static_cast<size_t>(y) * static_cast<size_t>(frame.width)],
                  static_cast<size_t>(frame.width), argb.data(),
                  reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) +
                                              static_cast<ptrdiff_t>(y - rows.first) * pitch));
  }
  SDL_UnlockTexture(picture_);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  const int pictureWidth = std::max(w - sideWidth_, 1);
  place_ = PlacePicture(frame.width, frame.height, pictureWidth, h, aspect);
  // A picture drawn whole takes the marks painted over the last one with it,
  // and a canvas of another size (the side closed) all it held.
  if (needsRedraw_ && canvas_ && (canvas_->w != w || canvas_->h != h)) {
    DropCanvas();
  } else if (needsRedraw_ && canvas_ && overlayUsed_) {
    SDL_Rect area{0, 0, std::min(pictureWidth, canvas_->w), canvas_->h};
    SDL_FillRect(canvas_, &area, 0);
    PresentCanvasRects({area});
  }
  Present();
}

SDL_Surface* Window::Canvas() {
  if (!window_) return nullptr;
  if (!renderer_) return SDL_GetWindowSurface(window_);
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  if (w <= 0 || h <= 0) return nullptr;
  if (!canvas_ || canvas_->w != w || canvas_->h != h) {
    DropCanvas();
    canvas_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!canvas_) return nullptr;
    SDL_FillRect(canvas_, nullptr, 0);
  }
  return canvas_;
}

void Window::PresentCanvas(const std::vector<SDL_Rect>& rects) {
  if (rects.empty() || !window_) return;
  if (!renderer_) {
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    return;
  }
  PresentCanvasRects(rects);
  Present();
}

void Window::PresentCanvasRects(const std::vector<SDL_Rect>& rects) {
  if (!canvas_) return;
  if (!overlay_) {
    overlay_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 canvas_->w, canvas_->h);
    if (!overlay_) return;
    SDL_SetTextureBlendMode(overlay_, SDL_BLENDMODE_BLEND);
    SDL_UpdateTexture(overlay_, nullptr, canvas_->pixels, canvas_->pitch);
  }
  const SDL_Rect all{0, 0, canvas_->w, canvas_->h};
  for (const SDL_Rect& rect : rects) {
    SDL_Rect clipped;
    if (!SDL_IntersectRect(&rect, &all, &clipped)) continue;
    const auto* from =
        static_cast<const uint8_t*>(canvas_->pixels) + clipped.y * canvas_->pitch + clipped.x * 4;
    SDL_UpdateTexture(overlay_, &clipped, from, canvas_->pitch);
  }
  overlayUsed_ = true;
}

void Window::Present() {
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (picture_ && place_.w > 0) {
    SDL_Rect to{place_.x, place_.y, place_.w, place_.h};
    SDL_RenderCopy(renderer_, picture_, nullptr, &to);
  }
  if (overlay_ && overlayUsed_) SDL_RenderCopy(renderer_, overlay_, nullptr, nullptr);
  if (pausedShown_) {
    SDL_Rect bars[2];
    PauseBars(bars);
    SDL_SetRenderDrawColor(renderer_, 255, 255, 255, 255);
    SDL_RenderFillRects(renderer_, bars, 2);
  }
  SDL_RenderPresent(renderer_);
}

void Window::ToggleFullscreen() {
  bool on = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needsRedraw_ = true;
  sideDamaged_ = true;
}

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
        damaged_ = true;
        sideDamaged_ = true;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The textures may be gone: made again on the next picture, the side
      // painted again.
      DropTextures();
      overlayUsed_ = false;
      if (canvas_) SDL_FillRect(canvas_, nullptr, 0);
      needsRedraw_ = true;
      damaged_ = true;
      sideDamaged_ = true;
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
