/*
 * Runs the unchained scroll as a small program on the virtual PC and checks the frames, the video
 * memory and the star state it leaves against values worked out on the host. RunScroll makes one
 * complete run for each test that calls it and leaves its results in the fixture's members, which
 * the tests read afterwards. Entry i of the recorded frames lines up with entry i of
 * ExpectedStarts, and the star test steps its reference tunnel through the same starts. A test
 * that needs what follows the scroll must set afterScroll_ before RunScroll, because the call
 * comes inside the same program.
 */
#include "parts/title/unchained_scroll.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "parts/title/closing_scroller.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/geometry/geometry.h"
#include "runtime/geometry/random.h"
#include "runtime/screen/palette_table.h"
#include "runtime/screen/picture_loader.h"
#include "runtime/screen/video.h"
#include "tests/parts/title/star_tunnel_reference.h"
#include "tests/parts/title/title_scroll_fixture.h"

namespace kalvero::parts::title {
namespace {

using testing::ReferenceTunnel;
using testing::StoredPicture;

// A start counts bytes of a plane, 4 pixels each, so a row is 80 and a whole picture 16000. At 160
// a frame, one picture's height takes 100 frames.
constexpr int kScrollDownFrames = 100;
constexpr int kSwingFrames = 500;

// The start written for each frame: two rows a frame from the logo down to
// the spire, then five runs of 100 frames between spire and cathedral.
std::vector<uint16_t> ExpectedStarts() {
  std::vector<uint16_t> starts;
  int start = 0;
  for (; start < 16000; start += 160) starts.push_back(static_cast<uint16_t>(start));
  int step = 160;
  for (int turns = 0; turns < 5;) {
    starts.push_back(static_cast<uint16_t>(start));
    start += step;
    // The limit is tested after the step, so it is pushed once, as the first start of the next
    // run: 31840, 32000, 31840. The fifth turn ends the loop with start at 32000 before that is
    // pushed, which leaves 31840 as the last of 600 entries.
    if (start >= 32000 || start <= 16000) {
      step = -step;
      ++turns;
    }
  }
  return starts;
}

// A picture page as the planes hold it: plane p, byte page + m = pixel 4m + p.
void PutPage(ReferenceTunnel::Planes& planes, uint16_t page, const std::vector<uint8_t>& pixels) {
  for (size_t i = 0; i < pixels.size(); ++i) {
    // Pixel 5 of the page at 16000 goes to plane 1, byte 16001.
    planes[i % 4][static_cast<uint16_t>(page + i / 4)] = pixels[i];
  }
}

std::vector<uint8_t> ShownImage(const ReferenceTunnel& reference, uint16_t start) {
  std::vector<uint8_t> image(320 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x)
      image[static_cast<size_t>(y * 320 + x)] = reference.Shown(start, x, y);
  }
  return image;
}

class UnchainedScrollTest : public testing::TitleScrollTest {
 protected:
  struct Shown {
    uint16_t start;
    std::vector<uint8_t> pixels;
    std::array<uint8_t, 768> dac;
  };

  UnchainedScrollTest() {
    logo_ = testing::ReadStoredPicture(testing::kTitleLogoOffset, testing::kTitleLogoLength);
    spire_ = testing::ReadStoredPicture(testing::kSpireOffset, testing::kSpireLength);
    cathedral_ = testing::ReadStoredPicture(testing::kCathedralOffset, testing::kCathedralLength);
    logoPage_ = logo_.pixels;
    // Colours 9 to 13 are expected at 153 to 157, where the cathedral's palette holds the logo's
    // own colours, so the logo keeps its look under that palette.
    for (uint8_t& v : logoPage_) {
      if (v >= 9 && v <= 13) v = static_cast<uint8_t>(v + 144);
    }
  }

  // The start-up, then mode 13h with the title logo in bufferA and on the
  // screen in its palette, as the main flow has them; then the scroll, and
  // one more frame.  Records every frame from the scroll's first on.
  void RunScroll() {
    onFrame_ = [this](const Frame& frame) {
      if (!recording_) return;
      // The latched start is the one this frame was scanned from, which can differ from a start
      // written since.
      const uint16_t start = pc_.vga().latchedStart();
      // Until the view moves, only the latest frame at start 0 is kept.
      if (start == 0 && frames_.size() <= 1) frames_.clear();
      // Clearing until the view moves makes entry 0 the last frame at start 0, however many frames
      // the fades and loads took. Once a second entry is in, nothing is dropped and the indices
      // match the expected starts.
      frames_.push_back({start, frame.pixels, frame.dac});
    };
    const auto outcome = RunWithPlayer([this](Machine& pc, runtime::PlayerLink& link) {
      runtime::Geometry geometry(pc);
      runtime::RandomGenerator random(pc);
      UnchainedScroll scroll(pc, geometry, random, link);
      // The seed the start-up takes; no time passes in between.
      runtime::RandomGenerator clock(pc);
      clock.Randomize();
      startUpSeed_ = clock.seed;
      scroll.InitTunnelStars();

      runtime::Video(pc).SetMode13();
      const auto bufferA = pc.dos().Allocate(4000);
      ASSERT_TRUE(bufferA.ok());
      // 5 * 65536 + 51494 = 379174, so this reads the same bytes as kTitleLogoOffset does on the
      // host.
      runtime::PictureLoader(pc).LoadPicture(bufferA.value, "KALVERO.EXE", true, 5, 51494, 5154);
      pc.memory().Copy({0xA000, 0}, {bufferA.value, 0}, 64000);
      // Counted with bufferA already allocated, so that only blocks the scroll itself leaves
      // behind can change the number.
      const int blocks = pc.dos().BlockCount();
      controlCodes_.clear();
      recording_ = true;
      const VirtualTime begin = pc.Now();
      scroll.Run(bufferA.value);
      duration_ = pc.Now() - begin;
      // Recording goes on after the scroll returns until another frame has begun, which adds one
      // extra entry that repeats the last start, 31840.
      runtime::Video(pc).WaitRetrace();
      pc.IdleUntil(Vga::FrameStart(static_cast<int64_t>(pc.frameCount()) + 1));
      recording_ = false;
      EXPECT_EQ(pc.dos().BlockCount(), blocks) << "the picture loads give their buffers back";
      // Copied out here because scroll is destroyed when the program's body ends.
      stars_ = scroll.tunnel().tunnelStars;
      pose_ = scroll.tunnel().tunnelPose;
      if (afterScroll_) afterScroll_(pc, link);
    });
    ASSERT_EQ(outcome.exitCode, 0) << outcome.output;
    ASSERT_FALSE(outcome.runError);
  }

  StoredPicture logo_, spire_, cathedral_;
  std::vector<uint8_t> logoPage_;
  std::vector<Shown> frames_;
  bool recording_ = false;
  uint32_t startUpSeed_ = 0;
  VirtualTime duration_ = 0;
  std::array<StarTunnel::TunnelStar, StarTunnel::kStarCount> stars_{};
  runtime::ObjectPose pose_{};
  // What the main flow does next, in the same program.
  std::function<void(Machine&, runtime::PlayerLink&)> afterScroll_;
};

TEST_F(UnchainedScrollTest, ScrollsDownTwoRowsAFrameThenSwingsFiveTimesPollingEachFrame) {
  RunScroll();
  const std::vector<uint16_t> expected = ExpectedStarts();
  ASSERT_EQ(expected.size(), size_t{kScrollDownFrames + kSwingFrames});
  ASSERT_EQ(frames_.size(), expected.size() + 1);
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(frames_[i].start, expected[i]) << "frame " << i;
  }
  // The turns: at 32000 first, third and fifth, at 16000 second and fourth;
  // the fifth ends the effect, so its start is never shown.
  EXPECT_EQ(frames_[kScrollDownFrames].start, 16000);
  EXPECT_EQ(frames_[kScrollDownFrames + 100].start, 32000);
  EXPECT_EQ(frames_[kScrollDownFrames + 200].start, 16000);
  EXPECT_EQ(frames_[kScrollDownFrames + 300].start, 32000);
  EXPECT_EQ(frames_[kScrollDownFrames + 400].start, 16000);
  EXPECT_EQ(frames_.back().start, 31840);
  EXPECT_EQ(controlCodes_, PolledStretch(kScrollDownFrames + kSwingFrames));

  // Still BIOS mode 13h, in the unchained layout.
  EXPECT_EQ(pc_.vga().mode(), 0x13);
  // These values turn chain-4 and doubleword addressing off and byte addressing on, which is what
  // makes one unit of the start equal 4 pixels.
  EXPECT_EQ(pc_.vga().sequencer(4), 0x06);
  EXPECT_EQ(pc_.vga().crtc(0x14), 0x00);
  EXPECT_EQ(pc_.vga().crtc(0x17), 0xE3);
  // Two 64-frame fades (the first from wherever in a frame it began), the
  // loads, then one frame for each start.
  const VirtualTime frame = Vga::FrameStart(1);
  std::printf("unchained scroll: %.2f s of virtual time, %lld frames\n",
              static_cast<double>(duration_) / kSecond, static_cast<long long>(duration_ / frame));
  EXPECT_GE(duration_, (127 + 600) * frame);
  EXPECT_LT(duration_, (128 + 600 + 10) * frame);
}

TEST_F(UnchainedScrollTest, TheLogoPageShowsInTheCathedralsPaletteAsTheLogoLooked) {
  RunScroll();
  // A failed ASSERT inside RunScroll returns only from RunScroll, so the list is checked before
  // front() is taken.
  ASSERT_FALSE(frames_.empty());
  const Shown& first = frames_.front();
  EXPECT_EQ(first.start, 0);
  EXPECT_TRUE(first.pixels == logoPage_);
  EXPECT_EQ(first.dac, cathedral_.dac);
  for (int c = 9; c <= 13; ++c) {
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(first.dac[static_cast<size_t>(3 * (c + 144) + k)],
                logo_.dac[static_cast<size_t>(3 * c + k)])
          << "logo colour " << c;
    }
  }
  Frame shown;
  shown.pixels = first.pixels;
  shown.dac = first.dac;
  testing::SaveFrameIfAsked(shown, "scroll_logo_page");
  // Entry 50 has start 8000, 100 rows down: the lower half of the logo page over the upper half of
  // the spire. The palette is still the one copied from the first frame.
  shown.pixels = frames_[50].pixels;
  testing::SaveFrameIfAsked(shown, "scroll_half_way_down");
}

TEST_F(UnchainedScrollTest, TheStarsFlyOverTheSkyExactlyAsTheTunnelsArithmeticSays) {
  RunScroll();
  ReferenceTunnel reference{runtime::RandomGenerator(pc_)};
  // The seed goes in before StartUp so that the reference makes its random draws from the same
  // point as InitTunnelStars did.
  reference.random().seed = startUpSeed_;
  reference.StartUp();
  ReferenceTunnel::Planes& planes = *reference.planes;
  // The three pictures lie end to end, 16000 bytes a plane each, and take up bytes 0 to 47999.
  PutPage(planes, 0, logoPage_);
  PutPage(planes, 16000, spire_.pixels);
  PutPage(planes, 32000, cathedral_.pixels);
  reference.Prime();

  const std::vector<uint16_t> starts = ExpectedStarts();
  // The first two frames, both sides of the first turn (starts 31840 and 32000), the middle of the
  // third run and the last frame.
  const std::array<int, 6> looked{0, 1, 99, 100, 250, 499};
  int stars250 = 0;
  int step = 160;
  for (int k = 0; k < kSwingFrames; ++k) {
    const uint16_t start = starts[static_cast<size_t>(kScrollDownFrames + k)];
    reference.Pass(start, true);
    // Worked out from step instead of read from the table, because the last frame's next start,
    // 32000, is not in it.
    const auto next = static_cast<uint16_t>(start + step);
    reference.Advance();
    reference.Pass(next, false);
    if (next >= 32000 || next <= 16000) step = -step;
    // The reference must take all 500 steps, since each builds on the one before; only the
    // comparison is left out for the other frames.
    if (std::find(looked.begin(), looked.end(), k) == looked.end()) continue;
    const Shown& shown = frames_[static_cast<size_t>(kScrollDownFrames + k)];
    const std::vector<uint8_t> expected = ShownImage(reference, start);
    EXPECT_TRUE(shown.pixels == expected) << "swing frame " << k;
    EXPECT_EQ(shown.dac, cathedral_.dac);
    if (k == 250) {
      // Frame 250 has start 24000, half spire and half cathedral. The count guards against two
      // images that agree only because neither shows a star.
      for (uint8_t v : shown.pixels) stars250 += v >= 132 && v <= 144;
    }
    Frame f;
    f.pixels = shown.pixels;
    f.dac = shown.dac;
    testing::SaveFrameIfAsked(f, "scroll_swing_" + std::to_string(k));
  }
  EXPECT_GT(stars250, 20) << "stars on the screen";
  // Compares the bytes outside the view and beyond the pictures too. ASSERT stops at the first
  // difference, where EXPECT could report up to 262144.
  for (int p = 0; p < 4; ++p) {
    for (uint32_t at = 0; at < 65536; ++at) {
      ASSERT_EQ(pc_.vga().plane(p, static_cast<uint16_t>(at)), planes[static_cast<size_t>(p)][at])
          << "plane " << p << " byte " << at;
    }
  }
  for (size_t i = 0; i < stars_.size(); ++i) {
    EXPECT_EQ((ReferenceTunnel::Star{stars_[i].px, stars_[i].py, stars_[i].age}),
              reference.stars[i])
        << "star " << i;
  }
  EXPECT_EQ(pose_.tx, reference.tx);
  EXPECT_EQ(pose_.ty, reference.ty);
}

TEST_F(UnchainedScrollTest, TheClosingScrollerFadesTheSwingsLastViewToBlackThenLeavesTheLayout) {
  struct Seen {
    bool unchained;
    uint16_t start;
    std::array<uint8_t, 768> dac;
  };
  std::vector<Seen> seen;
  afterScroll_ = [this, &seen](Machine& pc, runtime::PlayerLink& link) {
    // Takes the place of RunScroll's own recorder, so frames_ gains nothing while the closing
    // scroller runs.
    onFrame_ = [&pc, &seen](const Frame& frame) {
      seen.push_back({pc.vga().sequencer(4) == 0x06, pc.vga().latchedStart(), frame.dac});
      if (seen.size() == 20) testing::SaveFrameIfAsked(frame, "scroll_fading_out");
    };
    ClosingScroller closing(pc, link);
    closing.Run();
    closing.FreeFont();
    // Ends the record here; the fixture's listener skips an empty function.
    onFrame_ = nullptr;
  };
  RunScroll();
  size_t fade = 0;
  // The leading frames still in the unchained layout are the fade. The view must stay at 31840 and
  // no colour component may rise, starting from the cathedral's palette.
  for (; fade < seen.size() && seen[fade].unchained; ++fade) {
    EXPECT_EQ(seen[fade].start, 31840) << "frame " << fade;
    const auto& before = fade ? seen[fade - 1].dac : cathedral_.dac;
    for (size_t i = 0; i < 768; ++i) {
      ASSERT_LE(seen[fade].dac[i], before[i]) << "frame " << fade << " component " << i;
    }
  }
  EXPECT_GE(fade, 63u);
  // If the layout were never left, the loop would have run to the end of the list and this would
  // fail.
  ASSERT_LT(fade, seen.size());
  EXPECT_EQ(seen[fade - 1].dac, (std::array<uint8_t, 768>{})) << "black before the mode changes";
  size_t scrolling = 0;
  for (size_t i = fade; i < seen.size(); ++i) {
    EXPECT_FALSE(seen[i].unchained);
    // Only frames in the standard palette count as scrolling. Others may come after the mode
    // change, but none may return to the unchained layout.
    scrolling += seen[i].dac == runtime::kStandardPaletteTable;
  }
  // The last of the 1942 steps shows in the frame after the scroller returns.
  EXPECT_GE(scrolling, 1941u);
}

}  // namespace
}  // namespace kalvero::parts::title
