#include "host/study/study_view.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "host/study/study_memory.h"
#include "host/study/study_notes.h"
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
static_assert(kColumns >= kNoteColumns, "the notes are written for the panel's width");
constexpr int kSwatch = 14;
constexpr int kGrid = 16 * kSwatch;
// The side's rows of text, top to bottom: the view's state, the panel, the
// notes of the program and the scene, the seek's note; then the palette with
// the keys beside it, and the entry under the mouse below.
constexpr int kPanelRows = 11;  // the panel's lines, a long sync line wrapped once
constexpr int kNoteRows = 2 * static_cast<int>(kNoteMostLines);
constexpr int kFirstNoteRow = 1 + kPanelRows;
constexpr int kSeekRow = kFirstNoteRow + kNoteRows;
constexpr int kRows = kSeekRow + 1;
constexpr int kGridTop = kMargin + kRows * kGlyphH;
constexpr int kKeysLeft = kMargin + kGrid + kMargin;
constexpr VirtualTime kOneSecond = kSecond;

constexpr uint32_t kBackground = 0x181818;
constexpr uint32_t kText = 0xD8D8D8;
constexpr uint32_t kTitle = 0xFFD060;
constexpr uint32_t kSceneNote = 0x98C8F0;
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
    "Space  pause/go on", "Right  a frame on",  "Shift+Right 1 s on", "Left   1 s back",
    "Home   part start",  "M      memory view", "F12    close",
};
static_assert(kKeysLeft + 18 * kGlyphW <= StudyView::kSideWidth, "the keys fit beside the grid");

}  // namespace

StudyView::StudyView(Window& window, ShowPause& pause) : window_(window), pause_(pause) {
  pause_.AddListener([this](ShowPause::State, ShowPause::State) { redraw_ = true; });
}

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
  redraw_ = true;
}

void StudyView::Close() {
  if (!open_) return;
  open_ = false;
  view_ = View::kPicture;
  window_.SetSideWidth(0);
  window_.ShowCursor(false);
}

void StudyView::SeekTo(uint64_t frame) {
  seekTo_ = frame;
  seekWallStart_ = WallNow();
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
      if (!key.repeat) pause_.Toggle();
      break;
    case SDL_SCANCODE_RIGHT:
      if (shift) {
        pause_.StepUntil(shownTime_ + kOneSecond);
      } else {
        pause_.StepFrames(1);
      }
      break;
    case SDL_SCANCODE_LEFT:
      if (!pause_.paused() || shownNumber_ == 0) break;
      SeekTo(FrameAtOrAfter(shownTime_ - kOneSecond));
      break;
    case SDL_SCANCODE_HOME: {
      if (!pause_.paused()) break;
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
  std::optional<int> entry;
  if (x >= left && x < left + kGrid && y >= kGridTop && y < kGridTop + kGrid) {
    entry = ((y - kGridTop) / kSwatch) * 16 + (x - left) / kSwatch;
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
  pause_.Pause();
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
  struct Line {
    int x, y;
    std::string text;
    uint32_t colour;
  };
  std::vector<Line> lines;
  auto row = [](int n) { return kMargin + n * kGlyphH; };
  const char* viewName = view_ == View::kPicture  ? "picture"
                         : view_ == View::kPlanes ? "the four planes"
                                                  : "all 256 KB";
  char title[64];
  std::snprintf(title, sizeof title, "STUDY VIEW  %-9s view: %s",
                std::string(StateName(pause_.state())).c_str(), viewName);
  lines.push_back({kMargin, row(0), title, kTitle});
  std::vector<std::string> panelLines = PanelLines(panel, kColumns);
  // Sync bytes past what the rows hold are left out, not the lines after them.
  while (panelLines.size() > kPanelRows) {
    auto more = std::find_if(panelLines.rbegin(), panelLines.rend(),
                             [](const std::string& line) { return line.starts_with("    "); });
    if (more == panelLines.rend()) break;
    panelLines.erase(std::next(more).base());
  }
  panelLines.resize(kPanelRows);
  for (int i = 0; i < kPanelRows; ++i) {
    lines.push_back({kMargin, row(1 + i), panelLines[static_cast<size_t>(i)], kText});
  }
  // The program's note, then the scene's, each at most its own four lines.
  int noteRow = kFirstNoteRow;
  for (auto [note, colour] : {std::pair{panel.programNote, kText}, {panel.sceneNote, kSceneNote}}) {
    std::vector<std::string> wrapped = WrapWords(note, kColumns);
    wrapped.resize(std::min(wrapped.size(), kNoteMostLines));
    for (auto& text : wrapped) lines.push_back({kMargin, row(noteRow++), text, colour});
  }
  for (; noteRow < kSeekRow; ++noteRow) lines.push_back({kMargin, row(noteRow), "", kText});
  lines.push_back({kMargin, row(kSeekRow), seekNote_, kText});
  for (size_t i = 0; i < std::size(kHelp); ++i) {
    lines.push_back({kKeysLeft, kGridTop + static_cast<int>(i) * kGlyphH, kHelp[i], kTitle});
  }
  std::string entry = "palette: point at a swatch for its colour";
  if (hovered_) {
    const size_t i = static_cast<size_t>(*hovered_);
    char text[64];
    std::snprintf(text, sizeof text, "palette entry %d: red %u green %u blue %u", *hovered_,
                  panel.dac[3 * i], panel.dac[3 * i + 1], panel.dac[3 * i + 2]);
    entry = text;
  }
  lines.push_back({kMargin, kGridTop + kGrid + 4, entry, kText});

  for (size_t i = 0; i < lines.size(); ++i) {
    const Line& line = lines[i];
    if (i < drawnLines_.size() && drawnLines_[i] == line.text) continue;
    if (drawnLines_.size() <= i) drawnLines_.resize(i + 1, std::string(1, '\x01'));
    paint.Fill({left + line.x, line.y, kSideWidth - line.x, kGlyphH}, kBackground);
    paint.Text(left + line.x, line.y, line.text, line.colour);
    drawnLines_[i] = line.text;
  }
  if (!dacDrawn_ || panel.dac != drawnDac_) {
    for (int i = 0; i < 256; ++i) {
      const size_t k = static_cast<size_t>(i) * 3;
      const uint32_t rgb =
          static_cast<uint32_t>(DacTo8Bit(panel.dac[k]) << 16 | DacTo8Bit(panel.dac[k + 1]) << 8 |
                                DacTo8Bit(panel.dac[k + 2]));
      paint.Fill({left + kMargin + (i % 16) * kSwatch, kGridTop + (i / 16) * kSwatch, kSwatch - 1,
                  kSwatch - 1},
                 rgb);
    }
    drawnDac_ = panel.dac;
    dacDrawn_ = true;
  }
  paint.Present(window_);
}

}  // namespace kalvero::host
