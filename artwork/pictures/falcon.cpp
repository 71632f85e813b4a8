// The falcon of the title part: one model drawn twice, as a pen drawing with a circle
// and the group's caption, and as a shaded photograph.  Both keep to colours 0..14 so
// the title part can cross-fade them through one 225-entry palette.
#include <algorithm>
#include <cmath>

#include "artwork/pictures/draw.h"
#include "artwork/pictures/show_pictures.h"
#include "artwork/pictures/stroke_font.h"

namespace kalvero::artwork {
namespace {

enum class Part { Outside, Hood, Back, Chest, Cere, Nostril, UpperBeak, LowerBeak, EyeRing, Eye };

struct Falcon {
  Path body = SmoothPath(
      {{98, 85},   {98, 75},   {103, 67},  {113, 61},  {124, 53},  {137, 42},  {153, 34},
       {171, 31},  {189, 34},  {204, 43},  {213, 57},  {216, 74},  {221, 92},  {231, 109},
       {243, 128}, {252, 152}, {258, 178}, {262, 215}, {138, 215}, {136, 182}, {132, 158},
       {125, 136}, {119, 119}, {116, 104}, {113, 97},  {107, 95},  {101, 94}},
      true);
  Path hood =
      SmoothPath({{108, 63},  {122, 50},  {145, 33}, {175, 27}, {205, 38}, {220, 62}, {223, 90},
                  {216, 104}, {204, 90},  {190, 80}, {172, 76}, {162, 80}, {160, 96}, {163, 116},
                  {155, 118}, {146, 104}, {139, 86}, {133, 78}, {122, 77}, {112, 71}},
                 true);
  Path back = SmoothPath({{218, 95},
                          {206, 112},
                          {192, 132},
                          {182, 158},
                          {176, 190},
                          {174, 215},
                          {270, 215},
                          {262, 140},
                          {236, 100}},
                         true);
  // The cere is the bare saddle the beak grows from: it wraps the beak's root
  // against the face, with the nostril in it.
  Path cere = SmoothPath({{117, 56},
                          {123, 53},
                          {128, 55},
                          {129.5, 61},
                          {129, 70},
                          {126, 78},
                          {121, 81},
                          {117, 78},
                          {115, 71},
                          {114, 63}},
                         true);
  Vec2 nostril{121, 63};
  double nostrilRadius = 2.2;
  // A hooked upper mandible: the ridge curves down to a tip that points down and
  // back, over the lower mandible, with the falcon's notch behind the tip.
  Path upperBeak = SmoothPath({{117, 57},
                               {108, 59},
                               {100, 64},
                               {95.5, 71},
                               {94, 79},
                               {95.5, 87},
                               {99, 95},
                               {101, 91},
                               {102.5, 87.5},
                               {104.5, 86.5},
                               {106.5, 88},
                               {112, 86.5},
                               {120, 83.5},
                               {127, 80.5},
                               {121, 79},
                               {117, 74},
                               {116, 66}},
                              true, 6);
  Path lowerBeak = SmoothPath(
      {{104, 90}, {110, 88.5}, {120, 86}, {128, 83}, {127, 89}, {119, 94}, {110, 96}, {105, 94}},
      true);
  Vec2 eye{143, 63};
  double eyeRadius = 7.5;
  double ringRadius = 11.5;

  Part PartAt(Vec2 p) const {
    const double e = Length(p - eye);
    if (e < eyeRadius) return Part::Eye;
    if (e < ringRadius) return Part::EyeRing;
    if (PolygonContains(p, upperBeak)) return Part::UpperBeak;
    if (PolygonContains(p, lowerBeak)) return Part::LowerBeak;
    if (Length(p - nostril) < nostrilRadius) return Part::Nostril;
    if (PolygonContains(p, cere)) return Part::Cere;
    if (!PolygonContains(p, body)) return Part::Outside;
    if (PolygonContains(p, hood)) return Part::Hood;
    if (PolygonContains(p, back)) return Part::Back;
    return Part::Chest;
  }
};

struct FalconMaps {
  std::vector<Part> parts = std::vector<Part>(kPicturePixels, Part::Outside);
  Field light;  // 0 dark .. 1 lit, rounded as if the body were a dome
  Field tone;   // feather pattern: 0 dark markings .. 1 plain
};

Part PartOf(const FalconMaps& maps, int x, int y) {
  return maps.parts[static_cast<std::size_t>(y * kPictureWidth + x)];
}

FalconMaps MapFalcon(const Falcon& falcon) {
  FalconMaps maps;
  Field height;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const Vec2 p{x + 0.5, y + 0.5};
      const Part part = falcon.PartAt(p);
      maps.parts[static_cast<std::size_t>(y * kPictureWidth + x)] = part;
      if (part == Part::Outside) continue;
      const double inside = -PolygonDistance(p, falcon.body);
      double h = std::sqrt(Clamp01(inside / 34.0));
      // The head is a ball of its own on top of the body.
      const double head = 1 - Length(p - Vec2{170, 62}) / 52;
      h = std::max(h, std::sqrt(Clamp01(head)) * 1.1);
      const double eyeBulge = 1 - Length(p - falcon.eye) / falcon.ringRadius;
      if (eyeBulge > 0) h += 0.25 * std::sqrt(eyeBulge);
      height(x, y) = h;
    }
  }
  const double lx = -0.55, ly = -0.65, lz = 0.52;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      if (PartOf(maps, x, y) == Part::Outside) continue;
      auto h = [&](int u, int v) {
        u = std::clamp(u, 0, kPictureWidth - 1), v = std::clamp(v, 0, kPictureHeight - 1);
        return height(u, v);
      };
      const double dx = (h(x + 2, y) - h(x - 2, y)) * 12, dy = (h(x, y + 2) - h(x, y - 2)) * 12;
      const double len = std::sqrt(dx * dx + dy * dy + 1);
      const double lambert = (-dx * lx - dy * ly + lz) / len;
      maps.light(x, y) = Clamp01(0.18 + 0.9 * lambert);

      const Vec2 p{x + 0.5, y + 0.5};
      double tone = 1;
      switch (PartOf(maps, x, y)) {
        case Part::Back: {
          // Rows of broad feathers with dark bars near their tips.
          const double across = (p.x - 150) * 0.45 + p.y * 0.9;
          const double along = (p.x * 0.9 - p.y * 0.45) / 15.0 + std::floor(across / 11) * 0.5;
          const double inFeather = across / 11 - std::floor(across / 11);
          const double scallop = std::abs(along - std::floor(along) - 0.5) * 2;
          tone = (inFeather + scallop * scallop * 0.3 > 0.8) ? 0.35 : 0.8 + 0.2 * inFeather;
          break;
        }
        case Part::Chest: {
          // Drop-shaped spots, thicker lower down.
          const double row = std::floor(p.y / 8);
          const double column = std::floor(p.x / 8 + row * 0.5);
          const int ri = static_cast<int>(row), ci = static_cast<int>(column);
          const double cx = (column - row * 0.5 + 0.2 + 0.6 * Hash(ci, ri, 5)) * 8;
          const double cy = (row + 0.3 + 0.4 * Hash(ci, ri, 6)) * 8;
          const double size = SmoothStep(114, 175, p.y) * (1.6 + 1.6 * Hash(ci, ri, 7));
          // Spots widen into bars down the belly.
          const double stretch = 1.5 - 0.9 * SmoothStep(140, 190, p.y);
          const double d = Length({(p.x - cx) * stretch, (p.y - cy) * 1.1});
          tone = d < size ? 0.25 : 1;
          break;
        }
        case Part::Hood:
          tone = 0.85 + 0.15 * FractalNoise(p.x / 3.0, p.y / 7.0, 21, 2);
          break;
        default:
          break;
      }
      maps.tone(x, y) = tone;
    }
  }
  return maps;
}

const FalconMaps& Maps() {
  static const FalconMaps kMaps = MapFalcon(Falcon{});
  return kMaps;
}

// Photograph colours 0..14.
constexpr std::uint8_t kSlate[] = {1, 2, 3, 4, 5};
constexpr std::uint8_t kWhite[] = {3, 4, 5, 6, 7, 8};
constexpr std::uint8_t kYellow[] = {9, 10, 11};
constexpr std::uint8_t kSky[] = {12, 13, 14};
constexpr double kPhotoDither = 1.0;
// Only near the steps of the backdrop, where a band edge would show.
constexpr double kSkyDither = 0.22;

// Picks from a ramp; dither (in levels) softens the steps between neighbours.
template <std::size_t N>
std::uint8_t FromRamp(const std::uint8_t (&ramp)[N], double v, double dither = 0, int x = 0,
                      int y = 0) {
  const double offset = dither > 0 ? (BayerThreshold(x, y) - 0.5) * dither : 0.0;
  const int i = static_cast<int>(std::floor(Clamp01(v) * (N - 0.001) + offset));
  return ramp[std::clamp(i, 0, static_cast<int>(N) - 1)];
}

}  // namespace

Picture MakeFalconPhoto() {
  Picture p;
  // Fourteen colours: slates 1..5, whites 6..8, yellows 9..11, the backdrop
  // 12..14.  Level 0 stays unused, so the merged picture never shows the
  // drawing's paper (level 1) as entry 15, the title screens' lightning core.
  const Rgb colours[15] = {{0, 0, 0},       {8, 8, 12},      {40, 44, 57},    {72, 79, 96},
                           {112, 121, 138}, {156, 162, 174}, {192, 188, 178}, {224, 216, 198},
                           {250, 246, 234}, {150, 96, 18},   {230, 176, 38},  {255, 226, 120},
                           {36, 62, 88},    {58, 92, 122},   {88, 126, 156}};
  for (int i = 0; i < 15; ++i) SetColour(p, i, colours[i]);

  const FalconMaps& maps = Maps();
  const Falcon falcon;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const Vec2 q{x + 0.5, y + 0.5};
      const double light = maps.light(x, y), tone = maps.tone(x, y);
      std::uint8_t c = 0;
      const double d = kPhotoDither;
      switch (PartOf(maps, x, y)) {
        case Part::Outside: {
          const double glow = 1 - Length(q - Vec2{175, 70}) / 260;
          c = FromRamp(kSky, glow * 1.3 - 0.15, kSkyDither, x, y);
          break;
        }
        case Part::Hood:
          c = FromRamp(kSlate, light * tone * 0.55, d, x, y);
          break;
        case Part::Back:
          c = FromRamp(kSlate, light * tone * 0.95, d, x, y);
          break;
        case Part::Chest:
          c = tone < 0.5 ? FromRamp(kSlate, light * 0.5) : FromRamp(kWhite, light * 1.05, d, x, y);
          break;
        case Part::Cere:
          c = FromRamp(kYellow, light * 1.1, d, x, y);
          break;
        case Part::EyeRing:
          c = FromRamp(kYellow, light * 1.2, d, x, y);
          break;
        case Part::Nostril:
          c = 1;
          break;
        case Part::UpperBeak: {
          // Horn grey, darkening to the tip, with a sheen along the ridge.
          const double ridge = std::abs(PolygonDistance(q, falcon.upperBeak));
          const double toTip = SmoothStep(95, 118, q.x);
          double v = light * (0.3 + 0.55 * toTip);
          if (ridge < 1.6 && q.y < 80 && q.x > 99) v += 0.25;
          c = FromRamp(kSlate, v, d, x, y);
          break;
        }
        case Part::LowerBeak:
          c = FromRamp(kSlate, 0.45 + light * 0.5, d, x, y);
          break;
        case Part::Eye: {
          const double glint = Length(q - (falcon.eye + Vec2{-2.5, -2.5}));
          c = glint < 1.8 ? 8 : (glint < 3 ? 3 : 1);
          break;
        }
      }
      p.At(x, y) = c;
    }
  }
  return p;
}

Picture MakeFalconDrawing() {
  Picture p;
  const Rgb paper{238, 228, 204}, ink{36, 26, 18}, red{156, 34, 22};
  // Paper 1, ink 2..6, red ink 7..9, a yellow wash 14 on the bare skin.  After
  // the cross-fade the merged picture (drawing level x 15 + photo level) shows for
  // a moment in the title logo's palette, whose entries 9..13 are the logo and
  // 160..207 the gold of the dot logo: no level here lands on either.  Entry 0
  // is paper too, for the border.
  SetColour(p, 0, paper);
  SetColour(p, 1, paper);
  for (int i = 2; i <= 6; ++i) SetColour(p, i, MixRgb(paper, ink, (i - 1) / 5.0));
  for (int i = 7; i <= 9; ++i) SetColour(p, i, MixRgb(paper, red, (i - 6) / 3.0));
  SetColour(p, 14, {238, 210, 130});

  const Falcon falcon;
  const FalconMaps& maps = Maps();
  const Vec2 centre{162, 92};
  const double radius = 80;
  const std::string caption = "A QUINTAVARELLE PRODUCTION";
  const double captionHeight = 10;
  const std::vector<Path> captionStrokes =
      TextStrokes(caption, {160 - TextWidth(caption, captionHeight) / 2, 182}, captionHeight);

  const std::vector<const Path*> outlines = {&falcon.body, &falcon.hood, &falcon.cere,
                                             &falcon.upperBeak, &falcon.lowerBeak};
  const double nostrilLine = 0.9;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const Vec2 q{x + 0.5, y + 0.5};
      const double fromCentre = Length(q - centre);
      const bool inCircle = fromCentre < radius - 3;
      double inkCover = 0;
      if (inCircle) {
        double d = 1e9;
        // The beak and the cere hide the head's outline behind them.
        const bool behindBeak = PolygonDistance(q, falcon.upperBeak) < -1.0 ||
                                PolygonDistance(q, falcon.lowerBeak) < -1.0 ||
                                PolygonDistance(q, falcon.cere) < -1.0;
        for (const Path* outline : outlines) {
          if (behindBeak && (outline == &falcon.body || outline == &falcon.hood)) continue;
          d = std::min(d, std::abs(PolygonDistance(q, *outline)));
        }
        d = std::min(d, std::abs(Length(q - falcon.eye) - falcon.eyeRadius));
        d = std::min(d, std::abs(Length(q - falcon.eye) - falcon.ringRadius));
        d = std::min(d, std::abs(Length(q - falcon.nostril) - falcon.nostrilRadius) - nostrilLine);
        inkCover = CoverageFromDistance(d - 0.6);
        const Part part = PartOf(maps, x, y);
        if (part == Part::Eye && Length(q - (falcon.eye + Vec2{-2.5, -2.5})) > 2.2) inkCover = 1;
        if (part != Part::Outside && part != Part::Eye) {
          // Hatching where the photograph is dark: one direction, crossed where darker.
          const double shade =
              part == Part::Hood ? maps.light(x, y) * 0.55 : maps.light(x, y) * maps.tone(x, y);
          auto hatch = [&](double u, double spacing) {
            const double f = u / spacing - std::floor(u / spacing);
            return CoverageFromDistance(std::abs(f - 0.5) * spacing - 0.45);
          };
          if (shade < 0.45) inkCover = std::max(inkCover, 0.7 * hatch(q.x + q.y, 3.6));
          if (shade < 0.22) inkCover = std::max(inkCover, 0.7 * hatch(q.x - q.y, 3.6));
          if (part == Part::Chest && maps.tone(x, y) < 0.5) inkCover = std::max(inkCover, 0.85);
        }
      }
      const double ring =
          std::min(std::abs(fromCentre - radius), std::abs(fromCentre - (radius + 4)) + 0.4);
      double redCover = CoverageFromDistance(ring - 0.7);
      redCover = std::max(redCover, CoverageFromDistance(StrokesDistance(q, captionStrokes) - 0.8));

      std::uint8_t c = 1;
      const Part part = inCircle ? PartOf(maps, x, y) : Part::Outside;
      if (part == Part::Cere || part == Part::EyeRing) c = 14;
      if (inkCover > 0.08)
        c = static_cast<std::uint8_t>(2 + std::min(4, static_cast<int>(inkCover * 4.99)));
      if (redCover > 0.12)
        c = static_cast<std::uint8_t>(7 + std::min(2, static_cast<int>(redCover * 2.99)));
      p.At(x, y) = c;
    }
  }
  return p;
}

}  // namespace kalvero::artwork
