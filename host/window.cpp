#include "host/window.h"

#include <cstring>

#include "host/frame_pixels.h"
#include "host/sdl_keys.h"

namespace kalvero::host {

Window::~Window() {
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
  if (window_ || renderer_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::Open(Aspect aspect, bool fullscreen, std::string* error) {
  aspect_ = aspect;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  int w = 0, h = 0;
  DefaultWindowSize(aspect, w, h);
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("KALVERO", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (window_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!window_ || !renderer_) {
    *error = std::string("cannot open a window: ") + SDL_GetError();
    return false;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
  SDL_ShowCursor(SDL_DISABLE);
  return true;
}

bool Window::SameAsShown(const Frame& frame) const {
  return !needsRedraw_ && frame.pixels.size() == shownPixels_.size() && frame.dac == shownDac_ &&
         std::memcmp(frame.pixels.data(), shownPixels_.data(), shownPixels_.size()) == 0;
}

void Window::Show(const Frame& frame) {
  if (!renderer_ || frame.pixels.empty() || SameAsShown(frame)) return;
  if (!texture_ || frame.width != textureW_ || frame.height != textureH_) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 frame.width, frame.height);
    if (!texture_) return;
    textureW_ = frame.width;
    textureH_ = frame.height;
  }
  pixels_.resize(frame.pixels.size());
  FrameToArgb(frame, pixels_);
  SDL_UpdateTexture(texture_, nullptr, pixels_.data(), frame.width * 4);

  int outW = 0, outH = 0;
  SDL_GetRendererOutputSize(renderer_, &outW, &outH);
  Rect place = PlacePicture(frame.width, frame.height, outW, outH, aspect_);
  SDL_Rect target{place.x, place.y, place.w, place.h};
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, texture_, nullptr, &target);
  SDL_RenderPresent(renderer_);

  shownPixels_ = frame.pixels;
  shownDac_ = frame.dac;
  needsRedraw_ = false;
}

void Window::ToggleFullscreen() {
  bool on = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needsRedraw_ = true;
}

bool Window::HandleShortcut(const SDL_KeyboardEvent& key, const Input& input) {
  SDL_Scancode code = key.keysym.scancode;
  if (key.type == SDL_KEYUP) return shortcutKeysDown_.erase(code) > 0;
  bool alt = key.keysym.mod & KMOD_ALT;
  bool ctrl = key.keysym.mod & KMOD_CTRL;
  if ((code == SDL_SCANCODE_RETURN && alt) || code == SDL_SCANCODE_F11) {
    if (!key.repeat) ToggleFullscreen();
  } else if (code == SDL_SCANCODE_F5 && ctrl) {
    if (!key.repeat && input.screenshot) input.screenshot();
  } else {
    return false;
  }
  shortcutKeysDown_.insert(code);
  return true;
}

void Window::PollEvents(const Input& input) {
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_QUIT:
        if (input.close) input.close();
        break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          needsRedraw_ = true;
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (HandleShortcut(event.key, input)) break;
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
}

}  // namespace kalvero::host
