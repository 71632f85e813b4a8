#include "host/study/study_view.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "host/process/interrupt_signal.h"
#include "host/study/study_memory.h"
#include "host/window/window.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "support/report.h"

namespace kalvero::host {

namespace {

constexpr int kMargin = 8;
constexpr int kGlyphW = 8;
constexpr int kGlyphH = 16;
constexpr int kColumns = (StudyView::kSideWidth - 2 * kMargin) / kGlyphW;
constexpr int kSwatch = 14;
constexpr int kPanelLines = 16;  // room kept for the panel's own lines
constexpr VirtualTime kOneSecond = kSecond;
constexpr auto kPausedPoll = std::chrono::milliseconds(10);

constexpr uint32_t kBackground = 0x181818;
constexpr uint32_t kText = 0xD8D8D8;
constexpr uint32_t kTitle = 0xFFD060;
constexpr uint32_t kPageFrame = 0xFFFF00;

int64_t WallNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The first frame that starts at or after t.
uint64_t FrameAtOrAfter(VirtualTime t) {
  int64_t n = Vga::DotAt(std::max<VirtualTime>(t, 0)) / Vga::kDotsPerFrame;
  while (Vga::FrameStart(n) < t) ++n;
  return static_cast<uint64_t>(n);
}

// Draws on the window's 32-bit canvas.
class Painter {
 public:
  explicit Painter(SDL_Surface* surface) : s_(surface) {}
  bool usable() const { return s_ && s_->format->BytesPerPixel == 4; }
  uint32_t Map(uint32_t rgb) const {
    return SDL_MapRGB(s_->format, static_cast<Uint8>(rgb >> 16), static_cast<Uint8>(rgb >> 8),
                      static_cast<Uint8>(rgb));
  }
  void Fill(SDL_Rect r, uint32_t rgb) {
    SDL_FillRect(s_, &r, Map(rgb));
    damage_.push_back(r);
  }
  void Text(int x, int y, const std::string& text, uint32_t rgb) {
    const uint32_t colour = Map(rgb);
    for (size_t i = 0; i < text.size(); ++i) {
      const int left = x + static_cast<int>(i) * kGlyphW;
      if (left + kGlyphW > s_->w || y + kGlyphH > s_->h) break;
      const Vga::Glyph& glyph = Vga::GlyphOf(static_cast<uint8_t>(text[i]));
      for (int row = 0; row < kGlyphH; ++row) {
        auto* line =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s_->pixels) + (y + row) * s_->pitch) +
            left;
        for (int bit = 0; bit < kGlyphW; ++bit) {
          if (glyph[static_cast<size_t>(row)] & (0x80 >> bit)) line[bit] = colour;
        }
      }
    }
  }
  void Outline(SDL_Rect r, uint32_t rgb) {
    const uint32_t colour = Map(rgb);
    SDL_Rect edges[4] = {{r.x, r.y, r.w, 1},
                         {r.x, r.y + r.h - 1, r.w, 1},
                         {r.x, r.y, 1, r.h},
                         {r.x + r.w - 1, r.y, 1, r.h}};
    for (auto& e : edges) {
      SDL_Rect clipped;
      SDL_Rect all{0, 0, s_->w, s_->h};
      if (SDL_IntersectRect(&e, &all, &clipped)) SDL_FillRect(s_, &clipped, colour);
    }
    damage_.push_back(r);
  }
  void Present(Window& window) {
    SDL_Rect all{0, 0, s_->w, s_->h};
    std::vector<SDL_Rect> rects;
    for (auto& r : damage_) {
      SDL_Rect clipped;
      if (SDL_IntersectRect(&r, &all, &clipped)) rects.push_back(clipped);
    }
    window.PresentCanvas(rects);
  }

 private:
  SDL_Surface* s_;
  std::vector<SDL_Rect> damage_;
};

const char* const kHelp[] = {
    "Space pause/go on   Right step a frame",
    "Shift+Right 1 s on  Left 1 s back",
    "Home the part's start  M memory view",
    "F12 closes the study view",
};

}  // namespace

void StudyView::Attach(Machine& pc, const ProgramRegistry& registry) {
  pc_ = &pc;
  probe_ = StudyProbe();
  probe_.Listen(pc, registry);
  dacDrawn_ = false;
  drawnLines_.clear();
}

void StudyView::Open() {
  if (open_) return;
  open_ = true;
  window_.SetSideWidth(kSideWidth);
  window_.ShowCursor(true);
  drawnLines_.clear();
  dacDrawn_ = false;
}

void StudyView::Close() {
  if (!open_) return;
  if (paused_ || stepping()) Resume();
  open_ = false;
  view_ = View::kPicture;
  window_.SetSideWidth(0);
  window_.ShowCursor(false);
}

void StudyView::Pause() {
  paused_ = true;
  stepFrames_ = 0;
  stepUntil_.reset();
  redraw_ = true;
}

void StudyView::Resume() {
  paused_ = false;
  stepFrames_ = 0;
  stepUntil_.reset();
  resumed_ = true;
}

void StudyView::SeekTo(uint64_t frame) {
  seekTo_ = frame;
  seekWallStart_ = WallNow();
  paused_ = false;
  pc_->PowerOffNow();
}

bool StudyView::OnKey(const SDL_KeyboardEvent& key) {
  const SDL_Scancode code = key.keysym.scancode;
  if (code == SDL_SCANCODE_F12) {
    if (key.type == SDL_KEYDOWN && !key.repeat) open_ ? Close() : Open();
    return true;
  }
  if (!open_) return false;
  if (key.type != SDL_KEYDOWN || seekTo_) return true;
  const bool shift = key.keysym.mod & KMOD_SHIFT;
  switch (code) {
    case SDL_SCANCODE_SPACE:
      if (key.repeat) break;
      if (paused_ || stepping()) {
        Resume();
      } else {
        Pause();
      }
      break;
    case SDL_SCANCODE_RIGHT:
      if (!paused_) break;
      paused_ = false;
      if (shift) {
        stepUntil_ = shownTime_ + kOneSecond;
      } else {
        stepFrames_ = 1;
      }
      break;
    case SDL_SCANCODE_LEFT:
      if (!paused_ || shownNumber_ == 0) break;
      SeekTo(FrameAtOrAfter(shownTime_ - kOneSecond));
      break;
    case SDL_SCANCODE_HOME: {
      if (!paused_) break;
      const uint64_t start = FrameAtOrAfter(probe_.programStart());
      if (start < shownNumber_) SeekTo(start);
      break;
    }
    case SDL_SCANCODE_M:
      if (key.repeat) break;
      view_ = view_ == View::kPicture  ? View::kPlanes
              : view_ == View::kPlanes ? View::kMemory
                                       : View::kPicture;
      redraw_ = true;
      break;
    default:
      break;
  }
  return true;
}

void StudyView::OnMouse(int x, int y) {
  if (!open_) return;
  SDL_Window* handle = window_.handle();
  int w = 0, h = 0;
  SDL_GetWindowSize(handle, &w, &h);
  const int left = w - kSideWidth + kMargin;
  const int top = kMargin + (kPanelLines + 2) * kGlyphH;
  std::optional<int> entry;
  if (x >= left && x < left + 16 * kSwatch && y >= top && y < top + 16 * kSwatch) {
    entry = ((y - top) / kSwatch) * 16 + (x - left) / kSwatch;
  }
  if (entry != hovered_) {
    hovered_ = entry;
    redraw_ = true;
  }
}

bool StudyView::Hidden(const Frame& frame) {
  if (!seekTo_) return false;
  if (frame.number < *seekTo_) return true;
  const int64_t wall = WallNow() - seekWallStart_;
  char text[96];
  std::snprintf(text, sizeof text, "seek to frame %llu took %.2f s",
                static_cast<unsigned long long>(frame.number), static_cast<double>(wall) / 1e9);
  seekNote_ = text;
  Report(seekNote_);
  seekTo_.reset();
  Open();
  Pause();
  return false;
}

void StudyView::Show(const Frame& frame) {
  shownNumber_ = frame.number;
  shownTime_ = frame.time;
  if (!open_ || view_ == View::kPicture) {
    window_.Show(frame);
  } else {
    DrawPicture(frame);
  }
  if (open_) DrawSide(window_.TakeSideDamaged());
}

void StudyView::DrawPicture(const Frame& frame) {
  const Vga& vga = pc_->vga();
  if (view_ == View::kPicture) {
    window_.Show(frame);
    return;
  }
  Frame picture = view_ == View::kPlanes ? PlanesPicture(vga) : MemoryPicture(vga);
  window_.ShowWhole(picture);
  if (view_ != View::kMemory) return;
  // The page the monitor shows, framed.
  const Rect page = ShownPage(vga);
  const Rect place = window_.picturePlace();
  Painter paint(window_.Canvas());
  if (!paint.usable() || place.w <= 0) return;
  auto sx = [&](int x) { return place.x + x * place.w / picture.width; };
  auto sy = [&](int y) { return place.y + y * place.h / picture.height; };
  const int bottom = std::min(page.y + page.h, kMemoryRows);
  paint.Outline({sx(page.x), sy(page.y), sx(page.x + page.w) - sx(page.x),
                 std::max(sy(bottom) - sy(page.y), 1)},
                kPageFrame);
  paint.Present(window_);
}

void StudyView::DrawSide(bool all) {
  SDL_Surface* surface = window_.Canvas();
  Painter paint(surface);
  if (!paint.usable() || !pc_) return;
  const int left = surface->w - kSideWidth;
  if (left < 0) return;
  if (all) {
    paint.Fill({left, 0, kSideWidth, surface->h}, kBackground);
    drawnLines_.clear();
    dacDrawn_ = false;
  }
  const StudyPanel panel = probe_.Read(*pc_);
  std::vector<std::string> lines;
  lines.push_back(paused_      ? "STUDY VIEW   paused"
                  : stepping() ? "STUDY VIEW   stepping"
                               : "STUDY VIEW   running");
  for (auto& line : PanelLines(panel, kColumns)) lines.push_back(line);
  lines.resize(std::max<size_t>(lines.size(), kPanelLines), "");
  lines.resize(kPanelLines);
  lines[kPanelLines - 2] = seekNote_;
  lines[kPanelLines - 1] = std::string("view: ") + (view_ == View::kPicture  ? "picture"
                                                    : view_ == View::kPlanes ? "the four planes"
                                                                             : "all 256 KB");
  lines.push_back("palette");
  std::string entry;
  if (hovered_) {
    const size_t i = static_cast<size_t>(*hovered_);
    char text[64];
    std::snprintf(text, sizeof text, "entry %d: red %u green %u blue %u", *hovered_,
                  panel.dac[3 * i], panel.dac[3 * i + 1], panel.dac[3 * i + 2]);
    entry = text;
  } else {
    entry = "entry: point at a swatch";
  }
  const int gridTop = kMargin + (kPanelLines + 2) * kGlyphH;
  const int afterGrid = gridTop + 16 * kSwatch + 4;
  auto drawLine = [&](size_t index, int y, const std::string& text, uint32_t colour) {
    if (index < drawnLines_.size() && drawnLines_[index] == text) return;
    if (drawnLines_.size() <= index) drawnLines_.resize(index + 1, std::string(1, '\x01'));
    paint.Fill({left, y, kSideWidth, kGlyphH}, kBackground);
    paint.Text(left + kMargin, y, text, colour);
    drawnLines_[index] = text;
  };
  for (size_t i = 0; i < lines.size(); ++i) {
    drawLine(i, kMargin + static_cast<int>(i) * kGlyphH, lines[i], i == 0 ? kTitle : kText);
  }
  size_t index = lines.size();
  drawLine(index++, afterGrid, entry, kText);
  for (size_t i = 0; i < std::size(kHelp); ++i) {
    drawLine(index++, afterGrid + static_cast<int>(i + 1) * kGlyphH + 4, kHelp[i], kTitle);
  }
  if (!dacDrawn_ || panel.dac != drawnDac_) {
    for (int i = 0; i < 256; ++i) {
      const size_t k = static_cast<size_t>(i) * 3;
      const uint32_t rgb =
          static_cast<uint32_t>(DacTo8Bit(panel.dac[k]) << 16 | DacTo8Bit(panel.dac[k + 1]) << 8 |
                                DacTo8Bit(panel.dac[k + 2]));
      paint.Fill({left + kMargin + (i % 16) * kSwatch, gridTop + (i / 16) * kSwatch, kSwatch - 1,
                  kSwatch - 1},
                 rgb);
    }
    drawnDac_ = panel.dac;
    dacDrawn_ = true;
  }
  paint.Present(window_);
}

void StudyView::Hold(const Frame& frame, const std::function<void()>& poll) {
  if (stepFrames_ > 0 && --stepFrames_ == 0) Pause();
  if (stepUntil_ && frame.time >= *stepUntil_) Pause();
  if (paused_) redraw_ = true;
  // Now and then, for what the window's events asked to be drawn again.
  constexpr int kRedrawEvery = 10;
  for (int polls = 0; paused_ && !seekTo_ && !pc_->poweredOff(); ++polls) {
    if (InterruptSignal()) {
      pc_->PowerOffNow();
      break;
    }
    if (redraw_ || polls % kRedrawEvery == 0) {
      redraw_ = false;
      Show(frame);
    }
    std::this_thread::sleep_for(kPausedPoll);
    poll();
    if (!open_) break;
  }
}

}  // namespace kalvero::host
