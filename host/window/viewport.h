#pragma once

namespace kalvero::host {

enum class Aspect { kFourThree, kSquare };

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Where a picture of w x h pixels goes in a window of the given size: centred,
// at 4:3 (as a VGA monitor shows both 320 x 200 and 720 x 400) or with square
// pixels.  Rows are scaled by a whole number where the result is at least as
// large as the picture both ways (and so are columns with square pixels);
// otherwise the picture fills the window at its aspect.
Rect PlacePicture(int pictureW, int pictureH, int windowW, int windowH, Aspect aspect);

// The window size a run opens with: three rows per picture row of 320 x 200.
void DefaultWindowSize(Aspect aspect, int& w, int& h);

}  // namespace kalvero::host
