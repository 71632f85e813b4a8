// The text-mode font: 8 x 16 glyphs of our own drawing.  Printable ASCII is
// drawn by hand below; the line-drawing and block characters are built from
// their strokes so that neighbouring cells join up.
#include <cstddef>
#include <cstdlib>
#include <string_view>

#include "platform/vga.h"

namespace kalvero {
namespace {

using Font = std::array<Vga::Glyph, 256>;

// Characters 20h-7Eh in order, eight to a band.  Each band lists font rows 2-14
// (rows 0, 1 and 15 stay empty); '#' is a set dot.  Lines starting with ':' name
// the characters of the band below them.
constexpr std::string_view kAsciiSheet = R"sheet(
: 20        21 !      22 "      23 #      24 $      25 %      26 &      27 '
........ ..##.... .##..##. ........ ...##... ........ ..###... ..##....
........ .####... .##..##. .##.##.. .#####.. ........ .##.##.. ..##....
........ .####... .##..##. .##.##.. ##...##. ##....#. .##.##.. ..##....
........ .####... ..#..#.. #######. ##....#. ##...##. ..###... .##.....
........ ..##.... ........ .##.##.. ##...... ....##.. .###.##. ........
........ ..##.... ........ .##.##.. .#####.. ...##... ##.###.. ........
........ ..##.... ........ .##.##.. .....##. ..##.... ##..##.. ........
........ ........ ........ #######. #....##. .##..... ##..##.. ........
........ ..##.... ........ .##.##.. ##...##. ##...##. ##..##.. ........
........ ..##.... ........ .##.##.. .#####.. #....##. .###.##. ........
........ ........ ........ ........ ...##... ........ ........ ........
........ ........ ........ ........ ...##... ........ ........ ........
........ ........ ........ ........ ........ ........ ........ ........
: 28 (      29 )      2A *      2B +      2C ,      2D -      2E .      2F /
....##.. ..##.... ........ ........ ........ ........ ........ ........
...##... ...##... ........ ........ ........ ........ ........ ......#.
..##.... ....##.. ........ ........ ........ ........ ........ .....##.
..##.... ....##.. ........ ........ ........ ........ ........ ....##..
..##.... ....##.. .##.##.. ..##.... ........ ........ ........ ...##...
..##.... ....##.. ..###... ..##.... ........ ........ ........ ..##....
..##.... ....##.. #######. ######.. ........ ######.. ........ .##.....
..##.... ....##.. ..###... ..##.... ........ ........ ........ ##......
...##... ...##... .##.##.. ..##.... ..##.... ........ ..##.... #.......
....##.. ..##.... ........ ........ ..##.... ........ ..##.... ........
........ ........ ........ ........ .##..... ........ ........ ........
........ ........ ........ ........ ........ ........ ........ ........
........ ........ ........ ........ ........ ........ ........ ........
: 30 0      31 1      32 2      33 3      34 4      35 5      36 6      37 7
..###... ...##... .#####.. .#####.. ....##.. #######. ..###... #######.
.##.##.. ..###... ##...##. ##...##. ...###.. ##...... .##..... ##...##.
##...##. .####... .....##. .....##. ..####.. ##...... ##...... .....##.
##..###. ...##... ....##.. .....##. .##.##.. ##...... ##...... ....##..
##.####. ...##... ...##... ..####.. ##..##.. ######.. ######.. ...##...
####.##. ...##... ..##.... .....##. #######. .....##. ##...##. ..##....
###..##. ...##... .##..... .....##. ....##.. .....##. ##...##. ..##....
##...##. ...##... ##...... .....##. ....##.. .....##. ##...##. ..##....
.##.##.. ...##... ##...##. ##...##. ....##.. ##...##. ##...##. ..##....
..###... .######. #######. .#####.. ...####. .#####.. .#####.. ..##....
........ ........ ........ ........ ........ ........ ........ ........
........ ........ ........ ........ ........ ........ ........ ........
........ ........ ........ ........ ........ ........ ........ ........
: 38 8      39 9      3A :      3B ;      3C <      3D =      3E >      3F ?
.#####.. .#####.. ........ ........ ........ ........ ........ .#####..
##...##. ##...##. ........ ........ .....##. ........ .##..... ##...##.
##...##. ##...##. ........ ........ ....##.. ........ ..##.... ##...##.
##...##. ##...##. ..##.... ..##.... ...##... ........ ...##... ....##..
.#####.. .######. ..##.... ..##.... ..##.... ######.. ....##.. ...##...
##...##. .....##. ........ ........ .##..... ........ .....##. ...##...
##...##. .....##. ........ ........ ..##.... ........ ....##.. ...##...
##...##. .....##. ..##.... ..##.... ...##... ######.. ...##... ........
##...##. ....##.. ..##.... ..##.... ....##.. ........ ..##.... ...##...
.#####.. .####... ........ .##..... .....##. ........ .##..... ...##...
........ ........ ........ ........ ........ ........ ........ ........
........ ........ ........ ........ ........ ........ ........ ........
........ ........ ........ ........ ........ ........ ........ ........
: 40 @      41 A      42 B      43 C      44 D      45 E      46 F      47 G
........ ..###... ######.. ..####.. #####... #######. #######. ..####..
.#####.. .##.##.. .##..##. .##..##. .##.##.. .##..##. .##..##. .##..##.
##...##. ##...##. .##..##. ##....#. .##..##. .##...#. .##...#. ##....#.
##...##. ##...##. .##..##. ##...... .##..##. .##.#... .##.#... ##......
##.####. ##...##. .#####.. ##...... .##..##. .####... .####... ##......
##.####. #######. .##..##. ##...... .##..##. .##.#... .##.#... ##.####.
##.####. ##...##. .##..##. ##...... .##..##. .##..... .##..... ##...##.
##.###.. ##...##. .##..##. ##....#. .##..##. .##...#. .##..... ##...##.
##...... ##...##. .##..##. .##..##. .##.##.. .##..##. .##..... .##..##.
.#####.. ##...##. ######.. ..####.. #####... #######. ####.... ..###.#.
........ ........ ........ ........ ........ ........ ........ ........
........ ........ ........ ........ ........ ........ ........ ........
........ ........ ........ ........ ........ ........ ........ ........
: 48 H      49 I      4A J      4B K      4C L      4D M      4E N      4F O
##...##. .####... ...####. ###..##. ####.... ##...##. ##...##. ..###...
##...##. ..##.... ....##.. .##..##. .##..... ###.###. ###..##. .##.##..
##...##. ..##.... ....##.. .##.##.. .##..... #######. ####.##. ##...##.
##...##. ..##.... ....##.. .##.##.. .##..... ##.#.##. #######. ##...##.
#######. ..##.... ....##.. .####... .##..... ##...##. ##.####. ##...##.
##...##. ..##.... ....##.. .####... .##..... ##...##. ##..###. ##...##.
##...##. ..##.... ##..##.. .##.##.. .##..... ##...##. ##...##. ##...##.
##...##. ..##.... ##..##.. .##..##. .##...#. ##...##. ##...##. ##...##.
##...##. ..##.... ##..##.. .##..##. .##..##. ##...##. ##...##. .##.##..
##...##. .####... .####... ###..##. #######. ##...##. ##...##. ..###...
........ ........ ........ ........ ........ ........ ........ ........
........ ........ ........ ........ ........ ........ ........ ........
........ ........ ........ ........ ........ ........ ........ ........
: 50 P      51 Q      52 R      53 S      54 T      55 U      56 V      57 W
######.. ..###... ######.. .#####.. ######.. ##...##. ##...##. ##...##.
.##..##. .##.##.. .##..##. ##...##. #.##.#.. ##...##. ##...##. ##...##.
.##..##. ##...##. .##..##. ##...##. ..##.... ##...##. ##...##. ##...##.
.##..##. ##...##. .##..##. .##..... ..##.... ##...##. ##...##. ##...##.
.#####.. ##...##. .#####.. ..###... ..##.... ##...##. ##...##. ##...##.
.##..... ##...##. .##.##.. ....##.. ..##.... ##...##. ##...##. ##.#.##.
.##..... ##.#.##. .##..##. .....##. ..##.... ##...##. .##.##.. ##.#.##.
.##..... ##.####. .##..##. ##...##. ..##.... ##...##. .##.##.. #######.
.##..... .##.##.. .##..##. ##...##. ..##.... ##...##. ..###... .##.##..
####.... ..####.. ###..##. .#####.. .####... .#####.. ...#.... .##.##..
........ ....##.. ........ ........ ........ ........ ........ ........
........ .....##. ........ ........ ........ ........ ........ ........
........ ........ ........ ........ ........ ........ ........ ........
: 58 X      59 Y      5A Z      5B [      5C \      5D ]      5E ^      5F _
##...##. ##..##.. #######. .####... ........ .####... ...#.... ........
##...##. ##..##.. ##...##. .##..... #....... ...##... ..###... ........
.##.##.. ##..##.. #...##.. .##..... ##...... ...##... .##.##.. ........
.##.##.. .####... ...##... .##..... .##..... ...##... ##...##. ........
..###... ..##.... ..##.... .##..... ..##.... ...##... ........ ........
..###... ..##.... .##..... .##..... ...##... ...##... ........ ........
.##.##.. ..##.... ##...... .##..... ....##.. ...##... ........ ........
.##.##.. ..##.... ##....#. .##..... .....##. ...##... ........ ........
##...##. ..##.... ##...##. .##..... ......#. ...##... ........ ........
##...##. .####... #######. .####... ........ .####... ........ ........
........ ........ ........ ........ ........ ........ ........ ........
........ ........ ........ ........ ........ ........ ........ ........
........ ........ ........ ........ ........ ........ ........ ########
: 60 `      61 a      62 b      63 c      64 d      65 e      66 f      67 g
.##..... ........ ###..... ........ ...###.. ........ ..###... ........
..##.... ........ .##..... ........ ....##.. ........ .##.##.. ........
...##... ........ .##..... ........ ....##.. ........ .##..#.. ........
........ .####... .####... .#####.. ..####.. .#####.. .##..... .###.##.
........ ....##.. .##.##.. ##...##. .##.##.. ##...##. ####.... ##..##..
........ .#####.. .##..##. ##...... ##..##.. ##...##. .##..... ##..##..
........ ##..##.. .##..##. ##...... ##..##.. #######. .##..... ##..##..
........ ##..##.. .##..##. ##...... ##..##.. ##...... .##..... ##..##..
........ ##..##.. .##..##. ##...##. ##..##.. ##...##. .##..... ##..##..
........ .###.##. .#####.. .#####.. .###.##. .#####.. ####.... .#####..
........ ........ ........ ........ ........ ........ ........ ....##..
........ ........ ........ ........ ........ ........ ........ ##..##..
........ ........ ........ ........ ........ ........ ........ .####...
: 68 h      69 i      6A j      6B k      6C l      6D m      6E n      6F o
###..... ........ ........ ###..... .###.... ........ ........ ........
.##..... ..##.... ....##.. .##..... ..##.... ........ ........ ........
.##..... ........ ........ .##..... ..##.... ........ ........ ........
.##.##.. .###.... ...###.. .##..##. ..##.... ###.##.. ##.###.. .#####..
.###.##. ..##.... ....##.. .##.##.. ..##.... #######. .##..##. ##...##.
.##..##. ..##.... ....##.. .####... ..##.... ##.#.##. .##..##. ##...##.
.##..##. ..##.... ....##.. .####... ..##.... ##.#.##. .##..##. ##...##.
.##..##. ..##.... ....##.. .##.##.. ..##.... ##.#.##. .##..##. ##...##.
.##..##. ..##.... ....##.. .##..##. ..##.... ##.#.##. .##..##. ##...##.
###..##. .####... ....##.. ###..##. .####... ##...##. .##..##. .#####..
........ ........ ##..##.. ........ ........ ........ ........ ........
........ ........ ##..##.. ........ ........ ........ ........ ........
........ ........ .####... ........ ........ ........ ........ ........
: 70 p      71 q      72 r      73 s      74 t      75 u      76 v      77 w
........ ........ ........ ........ ...#.... ........ ........ ........
........ ........ ........ ........ ..##.... ........ ........ ........
........ ........ ........ ........ ..##.... ........ ........ ........
##.###.. .###.##. ##.###.. .#####.. ######.. ##..##.. ##...##. ##...##.
.##..##. ##..##.. .###.##. ##...##. ..##.... ##..##.. ##...##. ##...##.
.##..##. ##..##.. .##..##. .##..... ..##.... ##..##.. ##...##. ##.#.##.
.##..##. ##..##.. .##..... ..###... ..##.... ##..##.. ##...##. ##.#.##.
.##..##. ##..##.. .##..... ....##.. ..##.... ##..##.. .##.##.. ##.#.##.
.##..##. ##..##.. .##..... ##...##. ..##.##. ##..##.. ..###... #######.
.#####.. .#####.. ####.... .#####.. ...###.. .###.##. ...#.... .##.##..
.##..... ....##.. ........ ........ ........ ........ ........ ........
.##..... ....##.. ........ ........ ........ ........ ........ ........
####.... ...####. ........ ........ ........ ........ ........ ........
: 78 x      79 y      7A z      7B {      7C |      7D }      7E ~
........ ........ ........ ....###. ..##.... .###.... .###.##.
........ ........ ........ ...##... ..##.... ...##... ##.###..
........ ........ ........ ...##... ..##.... ...##... ........
##...##. ##...##. #######. ...##... ..##.... ...##... ........
.##.##.. ##...##. ##..##.. .###.... ..##.... ....###. ........
..###... ##...##. ...##... ...##... ..##.... ...##... ........
..###... ##...##. ..##.... ...##... ..##.... ...##... ........
..###... ##...##. .##..... ...##... ..##.... ...##... ........
.##.##.. ##...##. ##...##. ...##... ..##.... ...##... ........
##...##. .######. #######. ....###. ..##.... .###.... ........
........ .....##. ........ ........ ..##.... ........ ........
........ ....##.. ........ ........ ..##.... ........ ........
........ #####... ........ ........ ........ ........ ........
)sheet";

// These constants mirror the sheet's layout. A glyph's code follows from its place in the sheet,
// since the ':' lines are skipped unread; a band moved or left out shifts the codes of the bands
// after it.
constexpr int kSheetFirstCode = 0x20;
constexpr int kSheetLastCode = 0x7E;
constexpr int kSheetFirstRow = 2;
// The last row filled is 2 + 13 - 1 = 14, inside the 16 rows of a glyph.
constexpr int kSheetRows = 13;
constexpr int kGlyphsPerBand = 8;

// Walks the sheet line by line with band and row as the position: a glyph line supplies one font
// row of up to eight characters, and thirteen such lines complete a band. For 'A', the second
// glyph of band 4, the code is 20h + 4 * 8 + 1 = 41h, and its top line ..###... becomes 38h in
// font row 2.
void LoadSheet(Font& font) {
  int band = 0, row = 0;
  size_t pos = 0;
  while (pos < kAsciiSheet.size()) {
    size_t end = kAsciiSheet.find('\n', pos);
    // A last line without a newline still counts; pos then becomes size + 1, which ends the loop.
    if (end == std::string_view::npos) end = kAsciiSheet.size();
    std::string_view line = kAsciiSheet.substr(pos, end - pos);
    pos = end + 1;
    // The raw string opens with a newline, so its first line is empty. Skipped lines leave row
    // unchanged, which keeps the count of thirteen to glyph lines; those start with '.' or '#', so
    // ':' cannot be mistaken for one.
    if (line.empty() || line[0] == ':') continue;
    for (int g = 0; g < kGlyphsPerBand; ++g) {
      // Eight dots and a separating space make 9 columns a glyph: the eighth glyph starts at
      // column 63 and ends a line of 71 characters.
      size_t at = static_cast<size_t>(g) * 9;
      // The last band holds seven glyphs in 62 characters; g = 7 would need 71, so the loop leaves
      // before it gets to code 7Fh.
      if (at + 8 > line.size()) break;
      uint8_t bits = 0;
      for (size_t x = 0; x < 8; ++x) {
        // The leftmost dot goes to bit 7: .##.##.. gives 40h + 20h + 08h + 04h = 6Ch.
        if (line[at + x] == '#') bits = static_cast<uint8_t>(bits | (0x80 >> x));
      }
      int code = kSheetFirstCode + band * kGlyphsPerBand + g;
      // Checked before the store below: surplus bands would fill codes above 7Eh and, past FFh,
      // write beyond the array.
      if (code > kSheetLastCode) std::abort();  // the sheet is malformed
      font[static_cast<size_t>(code)][static_cast<size_t>(kSheetFirstRow + row)] = bits;
    }
    // Bands are told apart by this count alone. A band one line short would take the first line of
    // the next band as its last row, and the glyphs from there on would be shifted.
    if (++row == kSheetRows) {
      row = 0;
      ++band;
    }
  }
}

// Box drawing B3h-DAh: each character is given by its four arms.
enum Arm : uint8_t { kNone = 0, kSingle = 1, kDouble = 2 };
// An arm runs between the cell's edge and its centre, and kNone draws nothing. C9h, with down and
// right double, is thus the top left corner of a double frame.
struct BoxChar {
  uint8_t code;
  Arm up, down, left, right;
};
// The code is stored with its arms, so the entries need no particular order. Where two arms face
// each other they have the same weight throughout the table, so the stop functions have no case
// for a single line that meets a double one head-on.
constexpr BoxChar kBoxChars[] = {
    {0xB3, kSingle, kSingle, kNone, kNone},     {0xB4, kSingle, kSingle, kSingle, kNone},
    {0xB5, kSingle, kSingle, kDouble, kNone},   {0xB6, kDouble, kDouble, kSingle, kNone},
    {0xB7, kNone, kDouble, kSingle, kNone},     {0xB8, kNone, kSingle, kDouble, kNone},
    {0xB9, kDouble, kDouble, kDouble, kNone},   {0xBA, kDouble, kDouble, kNone, kNone},
    {0xBB, kNone, kDouble, kDouble, kNone},     {0xBC, kDouble, kNone, kDouble, kNone},
    {0xBD, kDouble, kNone, kSingle, kNone},     {0xBE, kSingle, kNone, kDouble, kNone},
    {0xBF, kNone, kSingle, kSingle, kNone},     {0xC0, kSingle, kNone, kNone, kSingle},
    {0xC1, kSingle, kNone, kSingle, kSingle},   {0xC2, kNone, kSingle, kSingle, kSingle},
    {0xC3, kSingle, kSingle, kNone, kSingle},   {0xC4, kNone, kNone, kSingle, kSingle},
    {0xC5, kSingle, kSingle, kSingle, kSingle}, {0xC6, kSingle, kSingle, kNone, kDouble},
    {0xC7, kDouble, kDouble, kNone, kSingle},   {0xC8, kDouble, kNone, kNone, kDouble},
    {0xC9, kNone, kDouble, kNone, kDouble},     {0xCA, kDouble, kNone, kDouble, kDouble},
    {0xCB, kNone, kDouble, kDouble, kDouble},   {0xCC, kDouble, kDouble, kNone, kDouble},
    {0xCD, kNone, kNone, kDouble, kDouble},     {0xCE, kDouble, kDouble, kDouble, kDouble},
    {0xCF, kSingle, kNone, kDouble, kDouble},   {0xD0, kDouble, kNone, kSingle, kSingle},
    {0xD1, kNone, kSingle, kDouble, kDouble},   {0xD2, kNone, kDouble, kSingle, kSingle},
    {0xD3, kDouble, kNone, kNone, kSingle},     {0xD4, kSingle, kNone, kNone, kDouble},
    {0xD5, kNone, kSingle, kNone, kDouble},     {0xD6, kNone, kDouble, kNone, kSingle},
    {0xD7, kDouble, kDouble, kSingle, kSingle}, {0xD8, kSingle, kSingle, kDouble, kDouble},
    {0xD9, kSingle, kNone, kSingle, kNone},     {0xDA, kNone, kSingle, kNone, kSingle},
};

// Stroke positions: a single line sits on the centre, a double line on either
// side of it.  Columns for vertical strokes, rows for horizontal ones.
constexpr int kCentreX = 3, kLeftX = 1, kRightX = 5;
// Rows 5 and 9, like columns 1 and 5, lie two dots either side of the centre and leave three clear
// dots between the lines of a double stroke. The stop functions return one of these positions.
constexpr int kCentreY = 7, kTopY = 5, kBottomY = 9;

// Dots are ORed in, so strokes may overlap where they meet. There is no range check: x has to be 0
// to 7 and y 0 to 15.
void Set(Vga::Glyph& g, int x, int y) {
  g[static_cast<size_t>(y)] |= static_cast<uint8_t>(0x80 >> x);
}
// Both ends are included; with y0 above y1 nothing is drawn.
void VerticalStroke(Vga::Glyph& g, int x, int y0, int y1) {
  for (int y = y0; y <= y1; ++y) Set(g, x, y);
}
// Inclusive as well, so a stroke that ends at column 7 fills the cell's last column and touches
// the cell to the right.
void HorizontalStroke(Vga::Glyph& g, int y, int x0, int x1) {
  for (int x = x0; x <= x1; ++x) Set(g, x, y);
}

// Where a double line running towards the centre stops.  `sameSide` is the
// crossing arm on the line's own side, `opposite` the one on the other side,
// `ahead` the arm that continues this one.  Lines meet the crossing arm's
// nearest stroke, run on through when the arm continues, and otherwise turn the
// outer corner at the far stroke of the opposite arm.
int DoubleStop(Arm sameSide, Arm opposite, Arm ahead, int nearPos, int centre, int farPos) {
  // Has to come before the test of `ahead`: in CCh the right-hand vertical line has a double arm
  // on its own side and also continues below. It must stop at row 5, or it would close the opening
  // into the right arm.
  if (sameSide == kDouble) return nearPos;
  // A single arm sits on the centre, so the line has to go that far to touch it: the right line of
  // C7h comes down to row 7, where the single stroke starts at column 5.
  if (sameSide == kSingle) return centre;
  // The facing arm draws the rest of the same line, and both halves include the centre: in BAh
  // they cover rows 0 to 7 and 7 to 15, with no gap.
  if (ahead == kDouble) return centre;
  // This is the outer line of a corner: in C8h the left line passes the centre to row 9 and meets
  // the lower horizontal line, which starts at column 1.
  if (opposite == kDouble) return farPos;
  // Reached, for instance, by a corner with a single arm on the other side: the right line of BDh
  // stops at row 7, where the single stroke from the left arrives at column 5.
  return centre;
}

// Where a single line running towards the centre stops: through the centre when
// it continues, at the nearer stroke of a double bar it tees into, at the
// farther stroke of a double bar that turns a corner.
int SingleStop(Arm ahead, Arm sideA, Arm sideB, int nearPos, int centre, int farPos) {
  // Facing single arms meet at the centre whatever crosses them: in D7h they cover columns 0 to 3
  // and 3 to 7 and so cut through both vertical lines.
  if (ahead != kNone) return centre;
  // Two double side arms form a straight bar: the left arm of B6h covers columns 0 to 1 and leaves
  // the space between the bar's lines clear.
  if (sideA == kDouble && sideB == kDouble) return nearPos;
  // With one double side the line has to cross the nearer stroke to close the outer one: BDh draws
  // row 7 from column 0 to column 5.
  if (sideA == kDouble || sideB == kDouble) return farPos;
  // Single side arms lie on the centre too: in BFh the left arm ends at column 3 and the down arm
  // starts at row 7, so they share that dot.
  return centre;
}

// Draws the arms one by one into a blank glyph, from the cell's edge to a stop that depends on the
// other three arms. At the edge a position depends on the weight alone, so equal arms of
// neighbouring cells line up. In C8h the up arm gives column 1 rows 0 to 9 and column 5 rows 0 to
// 5; the right arm gives row 5 from column 5 and row 9 from column 1.
Vga::Glyph BuildBox(const BoxChar& c) {
  Vga::Glyph g{};
  constexpr int kBottom = 15, kRight = 7;
  // Up and left arms start at 0 and end at the stop, so their near position is the smaller one,
  // kTopY or kLeftX.
  if (c.up == kSingle)
    VerticalStroke(g, kCentreX, 0, SingleStop(c.down, c.left, c.right, kTopY, kCentreY, kBottomY));
  // Down and right arms begin at the stop and run to the edge. Coming from that side, kBottomY or
  // kRightX is the near position, so near and far change places in the call.
  if (c.down == kSingle)
    VerticalStroke(g, kCentreX, SingleStop(c.up, c.left, c.right, kBottomY, kCentreY, kTopY),
                   kBottom);
  if (c.left == kSingle)
    HorizontalStroke(g, kCentreY, 0, SingleStop(c.right, c.up, c.down, kLeftX, kCentreX, kRightX));
  if (c.right == kSingle)
    HorizontalStroke(g, kCentreY, SingleStop(c.left, c.up, c.down, kRightX, kCentreX, kLeftX),
                     kRight);
  if (c.up == kDouble) {
    // The left line has the left arm on its own side; the call for the right line swaps the two
    // side arms. With the arms the wrong way round, a corner's inner line would run long and its
    // outer line stop short.
    VerticalStroke(g, kLeftX, 0, DoubleStop(c.left, c.right, c.down, kTopY, kCentreY, kBottomY));
    VerticalStroke(g, kRightX, 0, DoubleStop(c.right, c.left, c.down, kTopY, kCentreY, kBottomY));
  }
  if (c.down == kDouble) {
    VerticalStroke(g, kLeftX, DoubleStop(c.left, c.right, c.up, kBottomY, kCentreY, kTopY),
                   kBottom);
    VerticalStroke(g, kRightX, DoubleStop(c.right, c.left, c.up, kBottomY, kCentreY, kTopY),
                   kBottom);
  }
  if (c.left == kDouble) {
    // For horizontal lines the crossing arms are up and down: the upper line has the up arm on its
    // own side, the lower line the down arm.
    HorizontalStroke(g, kTopY, 0, DoubleStop(c.up, c.down, c.right, kLeftX, kCentreX, kRightX));
    HorizontalStroke(g, kBottomY, 0, DoubleStop(c.down, c.up, c.right, kLeftX, kCentreX, kRightX));
  }
  if (c.right == kDouble) {
    // In CEh the double strokes stop at their near positions: this line starts at column 5 and its
    // counterpart from the left ends at column 1, which leaves four corners around an open centre.
    HorizontalStroke(g, kTopY, DoubleStop(c.up, c.down, c.left, kRightX, kCentreX, kLeftX), kRight);
    HorizontalStroke(g, kBottomY, DoubleStop(c.down, c.up, c.left, kRightX, kCentreX, kLeftX),
                     kRight);
  }
  return g;
}

// The shade patterns repeat within four columns and two rows, which divide the 8 x 16 cell evenly,
// so a shaded area runs on from cell to cell without a seam.
void LoadBlocks(Font& font) {
  // B0h-B2h: light, medium and dark shades; DBh-DFh: full and half blocks.
  for (size_t y = 0; y < 16; ++y) {
    // Two dots of eight in a row, at columns 0 and 4 or at columns 2 and 6: a quarter of the cell
    // is set.
    font[0xB0][y] = (y % 2 == 0) ? 0x88 : 0x22;
    // Alternate dots, shifted by one column from row to row, make a checkerboard with half the
    // cell set.
    font[0xB1][y] = (y % 2 == 0) ? 0xAA : 0x55;
    // The dark shade inverts the light one, so the B0h row has to be set first: 88h becomes 77h,
    // six dots of eight. The cast drops the high bits that ~ sets once the byte is promoted to
    // int.
    font[0xB2][y] = static_cast<uint8_t>(~font[0xB0][y]);
    font[0xDB][y] = 0xFF;
    // DCh and DFh divide the cell at row 8, DDh and DEh at column 4, so the two halves of a pair
    // together cover what DBh fills.
    font[0xDC][y] = y >= 8 ? 0xFF : 0x00;
    font[0xDD][y] = 0xF0;
    font[0xDE][y] = 0x0F;
    font[0xDF][y] = y < 8 ? 0xFF : 0x00;
  }
}

// The three steps write separate codes: 20h-7Eh from the sheet, B3h-DAh from the box table,
// B0h-B2h and DBh-DFh from the blocks. Their order therefore makes no difference, as long as the
// ranges stay apart.
Font BuildFont() {
  // Zeroed first, so a code that no step draws, such as 00h, 7Fh or E0h, stays a blank cell.
  Font font{};
  LoadSheet(font);
  for (const BoxChar& c : kBoxChars) font[c.code] = BuildBox(c);
  LoadBlocks(font);
  return font;
}

}  // namespace

const std::array<Vga::Glyph, 256>& Vga::Font() {
  // Built on the first call and kept until the program ends; if several threads arrive first
  // together, the language makes them wait for one initialisation. The array type is written out
  // because inside this member `Font` names the function and not the alias above.
  static const std::array<Glyph, 256> font = BuildFont();
  return font;
}

// A uint8_t cannot exceed 255, so the index needs no check against the 256 entries. The reference
// points into the static table and stays valid for callers that keep it.
const Vga::Glyph& Vga::GlyphOf(uint8_t code) {
  return Font()[code];
}

}  // namespace kalvero
