#include "artwork/pictures/show_pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "artwork/pictures/picture_codec.h"
#include "tests/artwork/pictures/code_stream.h"
#include "tests/support/temp_dir.h"

namespace kalvero::artwork {
namespace {

// A file that cannot be opened gives an empty vector, not an error; the callers notice through
// their size checks.
std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> ReadBlob(const std::string& name) {
  return ReadFile(std::filesystem::path(KALVERO_PICTURES_DIR) / (name + ".bin"));
}

// Generating is deterministic but not free: make each picture once per test run.
const Picture& Generated(const ShowPicture& entry) {
  // A std::map keeps its elements in place when others are added, so a test can hold references to
  // several pictures while it asks for more.
  static std::map<std::string, Picture> cache;
  auto it = cache.find(entry.name);
  if (it == cache.end()) it = cache.emplace(entry.name, entry.make()).first;
  return it->second;
}

const ShowPicture& Entry(const std::string& name) {
  for (const ShowPicture& entry : ShowPictures()) {
    if (entry.name == name) return entry;
  }
  // A mistyped name ends the test with this exception instead of testing a wrong picture.
  throw std::out_of_range(name);
}

}  // namespace

// This overload stands outside the unnamed namespace because GoogleTest finds it by
// argument-dependent lookup, which searches the namespace of ShowPicture itself. Without it a
// failure would print the entry's raw bytes.
void PrintTo(const ShowPicture& entry, std::ostream* out) {
  *out << entry.name;
}

namespace {

class StoredPicture : public ::testing::TestWithParam<ShowPicture> {};

TEST_P(StoredPicture, BlobDecodesToTheGeneratorsPicture) {
  const ShowPicture& entry = GetParam();
  const std::vector<std::uint8_t> blob = ReadBlob(entry.name);
  // A missing or short blob stops here, before it is indexed below.
  ASSERT_EQ(blob.size(), entry.storedSize);
  const auto facts = testing::ReadCodeStream(blob);
  EXPECT_EQ(facts.fault, "");
  EXPECT_EQ(facts.singleCode192, 0u);
  // Codes and trailer must add up to the whole blob, so no surplus bytes lie behind the palette.
  EXPECT_EQ(facts.streamBytes + kPictureTrailerBytes, entry.storedSize);
  EXPECT_EQ(blob[facts.streamBytes], kPictureMarker);

  const auto decoded = DecodePicture(blob);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->storedSize, entry.storedSize);
  // Comparing inside EXPECT_TRUE keeps a failure from printing the contents of two pictures.
  EXPECT_TRUE(decoded->picture.pixels == Generated(entry).pixels);
  EXPECT_TRUE(decoded->picture.palette == Generated(entry).palette);
}

TEST_P(StoredPicture, GeneratorIsDeterministic) {
  const ShowPicture& entry = GetParam();
  // This calls the generator directly; going through Generated() would compare the cached picture
  // with itself.
  const Picture again = entry.make();
  EXPECT_TRUE(again.pixels == Generated(entry).pixels);
  EXPECT_TRUE(again.palette == Generated(entry).palette);
}

// A standard 128-byte PCX header for a 320 x 200 picture of 8 bits in one plane.
std::vector<std::uint8_t> PcxHeader() {
  std::vector<std::uint8_t> header(128, 0);
  header[0] = 10;                                  // manufacturer
  header[1] = 5;                                   // version with a 256-colour palette at the end
  header[2] = 1;                                   // run-length coding
  header[3] = 8;                                   // bits per pixel
  // PCX stores 16-bit values low byte first: 319 becomes 63 and 1. The minimum corner stays at 0,
  // which makes the width 319 - 0 + 1 = 320.
  header[8] = 319 & 0xFF, header[9] = 319 >> 8;    // xmax
  header[10] = 199;                                // ymax
  header[12] = 320 & 0xFF, header[13] = 320 >> 8;  // horizontal dpi
  header[14] = 200;                                // vertical dpi
  header[65] = 1;                                  // planes
  header[66] = 320 & 0xFF, header[67] = 320 >> 8;  // bytes per line
  header[68] = 1;                                  // colour palette
  return header;
}

TEST_P(StoredPicture, PcxReaderSeesTheSamePixels) {
  const ShowPicture& entry = GetParam();
  // A folder of its own: the suites of two builds may run at once.
  const kalvero::testing::TempDir dir("kalvero-pcx");
  const auto pcx = dir / "picture.pcx";
  const auto raw = dir / "pixels.raw";
  {
    std::vector<std::uint8_t> file = PcxHeader();
    const std::vector<std::uint8_t> blob = ReadBlob(entry.name);
    file.insert(file.end(), blob.begin(), blob.end());
    std::ofstream out(pcx, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
  }
  const std::string command =
      "/usr/bin/python3 '" KALVERO_PCX_READER "' '" + pcx.string() + "' '" + raw.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::vector<std::uint8_t> read = ReadFile(raw);
  ASSERT_EQ(read.size(), kPicturePixels + kPaletteBytes);
  const Picture& picture = Generated(entry);
  EXPECT_TRUE(std::equal(picture.pixels.begin(), picture.pixels.end(), read.begin()));
  EXPECT_TRUE(
      std::equal(picture.palette.begin(), picture.palette.end(), read.begin() + kPicturePixels));
}

// The entry names serve as test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(ShowPictures, StoredPicture, ::testing::ValuesIn(ShowPictures()),
                         [](const auto& test) { return std::string(test.param.name); });

// One region of a picture and the colour numbers it may hold. Regions may overlap, and then each
// rule applies: the upper 150 rows of title_logo must satisfy both of its rules.
struct ColourRule {
  const char* picture;
  int x0, y0, x1, y1;  // region, inclusive
  std::function<bool(std::uint8_t)> allowed;
  const char* what;
};

bool InRange(std::uint8_t c, int low, int high) {
  return c >= low && c <= high;
}

TEST(ShowPictureColours, EachRegionUsesOnlyItsColours) {
  const std::vector<ColourRule> rules = {
      {"title_falcon_drawing", 0, 0, 319, 199, [](auto c) { return c <= 14; }, "0..14"},
      {"title_falcon_photo", 0, 0, 319, 199, [](auto c) { return c <= 14; }, "0..14"},
      {"title_logo", 0, 0, 319, 199, [](auto c) { return c == 0 || InRange(c, 9, 13); },
       "0, 9..13"},
      {"title_logo", 0, 0, 319, 149, [](auto c) { return c != 13; }, "no mirror above row 150"},
      {"title_spire_top", 0, 0, 319, 199, [](auto c) { return !InRange(c, 128, 144); },
       "not 128..144"},
      {"title_cathedral", 0, 0, 319, 199, [](auto c) { return !InRange(c, 128, 144); },
       "not 128..144"},
      {"cube_picture2", 0, 0, 319, 199, [](auto c) { return c <= 14; }, "0..14"},
      {"cube_face", 0, 0, 319, 199, [](auto c) { return c <= 14; }, "0..14"},
      {"emblem_background", 0, 0, 319, 199, [](auto c) { return c <= 63; }, "0..63"},
      {"morph_start", 0, 0, 319, 199, [](auto c) { return c <= 14; }, "0..14"},
      {"morph_end", 0, 0, 91, 199, [](auto c) { return c <= 14 || c == 255; }, "0..14, 255"},
      {"morph_end", 92, 0, 319, 199, [](auto c) { return c >= 226; }, "226..255"},
  };
  for (const ColourRule& rule : rules) {
    const Picture& picture = Generated(Entry(rule.picture));
    // Bad pixels are counted so that a broken rule gives one message, not one for each of up to
    // 64000 pixels.
    int bad = 0;
    for (int y = rule.y0; y <= rule.y1; ++y) {
      for (int x = rule.x0; x <= rule.x1; ++x) bad += rule.allowed(picture.At(x, y)) ? 0 : 1;
    }
    EXPECT_EQ(bad, 0) << rule.picture << " outside " << rule.what;
  }
}

struct Colour {
  int r, g, b;
};
// An entry is three bytes in the order red, green, blue, so entry 9 starts at byte 27. The index
// must be 0..255; it is not checked here.
Colour PaletteEntry(const Picture& p, int i) {
  const auto k = static_cast<std::size_t>(i) * 3;
  return {p.palette[k], p.palette[k + 1], p.palette[k + 2]};
}
// The largest component stands for brightness, so an upper limit holds for each component, and
// pure blue counts as much as white.
int Brightness(Colour c) {
  return std::max({c.r, c.g, c.b});
}

TEST(ShowPictureColours, TitleLogoPaletteHidesWhatTheTitleScreensSwapIn) {
  const Picture& logo = Generated(Entry("title_logo"));
  // These limits are on the 8-bit scale of the stored palette. The DAC gets a quarter of them: 24
  // becomes 6 of 63, 32 becomes 8 and 48 becomes 12.
  for (const int black : {0, 25, 26, 27, 28, 29, 47}) {
    EXPECT_EQ(Brightness(PaletteEntry(logo, black)), 0) << black;
  }
  // Text drawn in 34 and up stays dark until its entry is exchanged.
  for (int i = 34; i < 160; ++i) EXPECT_LE(Brightness(PaletteEntry(logo, i)), 24) << i;
  // The dot logo's balls (160..207, the dot 190) shade from light to dark.
  EXPECT_GT(Brightness(PaletteEntry(logo, 160)), Brightness(PaletteEntry(logo, 207)));
  for (int i = 160; i <= 207; ++i) EXPECT_GE(Brightness(PaletteEntry(logo, i)), 48) << i;
  // The logo itself and its mirror floor are visible.
  for (int i = 9; i <= 13; ++i) EXPECT_GE(Brightness(PaletteEntry(logo, i)), 32) << i;
}

// After the cross-fade the merged falcon (drawing colour x 15 + photo colour)
// stays on screen for a moment in the title logo's palette: it must stay dark there.
TEST(ShowPictureColours, MergedFalconStaysDarkInTheLogosPalette) {
  const Picture& logo = Generated(Entry("title_logo"));
  const Picture& drawing = Generated(Entry("title_falcon_drawing"));
  const Picture& photo = Generated(Entry("title_falcon_photo"));
  // The set reports each bright index once, however many pixels have it.
  std::set<int> lit;
  for (std::size_t i = 0; i < drawing.pixels.size(); ++i) {
    // Both pictures keep to 0..14, as the region rules demand, so the sum is at most 14 x 15 + 14
    // = 224 and stays inside the palette.
    const int merged = drawing.pixels[i] * 15 + photo.pixels[i];
    if (Brightness(PaletteEntry(logo, merged)) > 24) lit.insert(merged);
  }
  EXPECT_TRUE(lit.empty()) << ::testing::PrintToString(lit);
}

TEST(ShowPictureColours, LogoPageLooksTheSameInTheCathedralsPalette) {
  const Picture& logo = Generated(Entry("title_logo"));
  const Picture& cathedral = Generated(Entry("title_cathedral"));
  // Logo colour c appears as c + 144 on the cathedral page: 9 pairs with 153 and 13 with 157.
  for (int i = 0; i < 5; ++i) {
    const Colour a = PaletteEntry(logo, 9 + i), b = PaletteEntry(cathedral, 153 + i);
    EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b) << 153 + i;
  }
}

TEST(ShowPictureColours, MorphSurroundingsKeepTheirColoursUnderEitherPalette) {
  // The start picture's palette is installed after the end picture's, and the morph
  // writes only entries 0..225.
  const Picture& start = Generated(Entry("morph_start"));
  const Picture& end = Generated(Entry("morph_end"));
  // Entries 226..255 begin at byte 678. They are the colours morph_end uses from column 92 on, so
  // those columns look the same whichever of the two palettes was set last.
  EXPECT_TRUE(std::equal(start.palette.begin() + 226 * 3, start.palette.end(),
                         end.palette.begin() + 226 * 3));
}

// A turning cube face shows x 0..207 of its pictures, shrunk and stretched: lone
// pixels there sparkle, so both pictures are made of large shapes; the second
// uses all 15 levels.
TEST(CubePictures, FacesAreLargeShapesInFifteenLevels) {
  constexpr int kFaceWidth = 208;
  for (const char* name : {"cube_face", "cube_picture2"}) {
    const Picture& picture = Generated(Entry(name));
    int lonely = 0;
    std::set<int> levels;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < kFaceWidth; ++x) {
        const std::uint8_t c = picture.At(x, y);
        levels.insert(c);
        // A pixel is alone when none of its four direct neighbours has its colour; diagonal ones
        // do not help.
        bool alone = true;
        for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
          const int u = x + dx, v = y + dy;
          // Neighbours outside the face are ignored. That includes column 208, which exists in the
          // picture but is not shown on the cube, so an edge pixel must find its match inside.
          if (u >= 0 && u < kFaceWidth && v >= 0 && v < 200 && picture.At(u, v) == c) alone = false;
        }
        lonely += alone ? 1 : 0;
      }
    }
    // The limit is one pixel in a hundred: 41600 / 100 = 416.
    EXPECT_LT(lonely, kFaceWidth * 200 / 100) << name << ": isolated pixels";
    if (std::string(name) == "cube_picture2") {
      // The region rules limit this picture to 0..14, so 15 different values mean that no level is
      // missing.
      EXPECT_EQ(levels.size(), 15u);
    }
  }
}

TEST(ShowPictureColours, MirrorFloorFillsTheLogoRows) {
  const Picture& logo = Generated(Entry("title_logo"));
  int mirror = 0;
  for (int y = 150; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) mirror += logo.At(x, y) == 13 ? 1 : 0;
  }
  // More than a third of the 16000 floor pixels, that is at least 5334, must be mirror colour 13.
  EXPECT_GT(mirror, 320 * 50 / 3);
}

TEST(ShowPictureColours, StarsFindSkyOnBothScrollPages) {
  for (const char* name : {"title_spire_top", "title_cathedral"}) {
    const Picture& picture = Generated(Entry(name));
    // Colours 0 and 10 count as sky on these two pages, and they must cover more than 21333 of the
    // 64000 pixels.
    const auto sky = std::count_if(picture.pixels.begin(), picture.pixels.end(),
                                   [](std::uint8_t c) { return c == 0 || c == 10; });
    EXPECT_GT(sky, 64000 / 3) << name;
  }
}

TEST(ShowPictureColours, SpireRunsOnIntoTheCathedralPage) {
  const Picture& top = Generated(Entry("title_spire_top"));
  const Picture& cathedral = Generated(Entry("title_cathedral"));
  auto isSky = [](std::uint8_t c) { return c == 0 || c == 10; };
  int spireColumns = 0;
  for (int x = 0; x < 320; ++x) {
    // The last row of the upper page meets the first row of the lower one. Each column must be sky
    // in both or in neither; the shades themselves may differ.
    EXPECT_EQ(isSky(top.At(x, 199)), isSky(cathedral.At(x, 0))) << x;
    spireColumns += isSky(top.At(x, 199)) ? 0 : 1;
  }
  // Two rows of pure sky would pass the loop above, so at least one column must belong to the
  // spire.
  EXPECT_GT(spireColumns, 0);
}

TEST(HeightMap, BlobHoldsAllButTheLastHeight) {
  const std::vector<std::uint8_t> heights = MakeHeightMap();
  ASSERT_EQ(heights.size(), 65536u);
  const std::vector<std::uint8_t> blob = ReadBlob("heightmap");
  ASSERT_EQ(blob.size(), kHeightMapStoredSize);
  // The comparison runs over the blob's length, so the last generated height, which is not stored,
  // is left out.
  EXPECT_TRUE(std::equal(blob.begin(), blob.end(), heights.begin()));
}

// The landscape colours a hill by height / 2: the brightest reds (above 119)
// need heights above 238, on a few separate peaks.
TEST(HeightMap, AFewPeaksReachTheBrightestReds) {
  const std::vector<std::uint8_t> h = MakeHeightMap();
  std::vector<std::pair<int, int>> summits;  // one cell of each peak
  // Distance on a ring of 256, as the map wraps: 250 and 5 are min(245, 11) = 11 apart.
  auto apart = [](int a, int b) { return std::min((a - b) & 255, (b - a) & 255); };
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) {
      if (h[static_cast<std::size_t>(v * 256 + u)] <= 238) continue;
      // The first high cell met stands for its peak, and cells less than 24 away from it in both
      // directions join it. A broad plateau reaches beyond that distance and keeps adding entries,
      // which the upper limit of 12 catches.
      const bool known = std::any_of(summits.begin(), summits.end(), [&](const auto& s) {
        return apart(s.first, u) < 24 && apart(s.second, v) < 24;
      });
      if (!known) summits.emplace_back(u, v);
    }
  }
  EXPECT_GE(summits.size(), 3u);
  EXPECT_LE(summits.size(), 12u) << "peaks, not a plateau";
  EXPECT_GE(*std::max_element(h.begin(), h.end()), 250);
}

TEST(HeightMap, HasWaterAndHillsAndWrapsSmoothly) {
  const std::vector<std::uint8_t> h = MakeHeightMap();
  auto at = [&](int u, int v) {
    // The mask wraps coordinates in both directions, so u = 256 reads column 0 and u = -1 reads
    // column 255.
    return static_cast<int>(h[static_cast<std::size_t>((v & 255) * 256 + (u & 255))]);
  };
  // Water lies below 47 because 46 / 2 = 23 is the last of the blues. It must cover between a
  // tenth and a half of the map.
  const auto water = std::count_if(h.begin(), h.end(), [](std::uint8_t v) { return v < 47; });
  EXPECT_GT(water, 65536 / 10);
  EXPECT_LT(water, 65536 / 2);
  EXPECT_GT(*std::max_element(h.begin(), h.end()), 200);
  // Water is shaded by height / 2 in the blues 1..23; 0 would be black.
  EXPECT_GE(*std::min_element(h.begin(), h.end()), 2);
  // Neighbours across the wrap edges differ no more than neighbours inside the map.
  int inner = 0, edge = 0;
  // j stops at 254 so that j + 1 stays inside the map; the step from 255 back to 0 goes into
  // `edge`. Both hold the steepest step found, so the seam may be as steep as the roughest place
  // inside but no steeper.
  for (int i = 0; i < 256; ++i) {
    for (int j = 0; j < 255; ++j) {
      inner =
          std::max({inner, std::abs(at(j, i) - at(j + 1, i)), std::abs(at(i, j) - at(i, j + 1))});
    }
    edge = std::max({edge, std::abs(at(255, i) - at(0, i)), std::abs(at(i, 255) - at(i, 0))});
  }
  EXPECT_LE(edge, inner);
}

TEST(MorphMeshes, BlobsCarryTheGridInSixtyFourthsOfAPixel) {
  const MorphMesh start = MakeMorphStartMesh(), end = MakeMorphEndMesh();
  for (const auto& [name, mesh] :
       {std::pair{"morph_start_mesh", &start}, std::pair{"morph_end_mesh", &end}}) {
    SCOPED_TRACE(name);
    const std::vector<std::uint8_t> blob = ReadBlob(name);
    // The size is settled first because the header bytes are read by index below.
    ASSERT_EQ(blob.size(), kMeshStoredSize);
    EXPECT_EQ(std::string(blob.begin(), blob.begin() + 15), "VH 95 Morphing.");
    EXPECT_EQ(blob[15], 0x1A);
    // The grid has 3 rows and 4 columns of cells, hence 4 x 5 corner points with two coordinates
    // each, the 40 values checked below.
    EXPECT_EQ(blob[16], 3);
    EXPECT_EQ(blob[17], 4);
    EXPECT_EQ(blob, SerializeMesh(*mesh));
    std::string error;
    // Parsing the blob again shows that reader and writer agree on the format, which the byte
    // comparison alone would not.
    const auto parsed = ParseMesh(blob, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->points, mesh->points);
    ASSERT_EQ(mesh->points.size(), 2u * 4 * 5);
    for (std::size_t i = 0; i < mesh->points.size(); i += 2) {
      // Coordinates are in 1/64 pixel, x before y: the right edge is 92 x 64 = 5888 and the bottom
      // row 199 x 64 = 12736.
      EXPECT_TRUE(mesh->points[i] >= 0 && mesh->points[i] <= 92 * 64) << i;
      EXPECT_TRUE(mesh->points[i + 1] >= 0 && mesh->points[i + 1] <= 199 * 64) << i;
    }
  }
}

TEST(MorphMeshes, BorderStaysAndInsidePointsMove) {
  const MorphMesh start = MakeMorphStartMesh(), end = MakeMorphEndMesh();
  int moved = 0;
  for (int row = 0; row <= 3; ++row) {
    for (int column = 0; column <= 4; ++column) {
      // Points are stored row by row, five to a row, as x and y: row 1, column 2 has x at (5 + 2)
      // x 2 = 14 and y at 15.
      const auto i = static_cast<std::size_t>((row * 5 + column) * 2);
      const bool border = row == 0 || row == 3 || column == 0 || column == 4;
      const bool same =
          start.points[i] == end.points[i] && start.points[i + 1] == end.points[i + 1];
      if (border) {
        // With equal border points the grid has the same outline at both ends of the morph.
        EXPECT_TRUE(same) << row << "," << column;
      } else {
        moved += same ? 0 : 1;
      }
    }
  }
  // Six points lie inside the border, and at least one must differ, or the two meshes would
  // describe no movement.
  EXPECT_GT(moved, 0);
}

}  // namespace
}  // namespace kalvero::artwork
