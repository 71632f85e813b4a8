#include "parts/textpages/wave_cloth.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/machine.h"
#include "platform/player/scripted_player.h"
#include "platform/player/shared_block.h"
#include "runtime/player/player_link.h"
#include "tests/parts/textpages/textpages_reference.h"

namespace kalvero::parts::textpages {
namespace {

namespace block = player::block;

TEST(WaveTableTest, TwoSinePeriodsOfAmplitude10RoundedHalvesAwayFromZero) {
  WaveCloth cloth;
  cloth.BuildWaveTable();
  // 10 sin(4 pi i / 255): 63.75 entries a quarter period.
  struct Case {
    int i, want;
  };
  for (const Case c : {Case{0, 0}, Case{32, 10}, Case{64, 0}, Case{96, -10}, Case{159, 10},
                       Case{223, -10}, Case{255, 0}, Case{1, 0}, Case{254, 0}, Case{71, -3},
                       Case{184, 3}, Case{118, -5}, Case{137, 5}, Case{12, 6}, Case{243, -6}}) {
    EXPECT_EQ(cloth.WaveTable[static_cast<size_t>(c.i)], c.want) << c.i;
  }
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(cloth.WaveTable[static_cast<size_t>(i)], testing::ReferenceWave(i)) << i;
  }
}

TEST(WaveGridTest, PointsWaveAroundTheirPlacesWithBothPhases) {
  WaveCloth cloth;
  cloth.BuildWaveTable();
  for (const auto& [g, t] :
       {std::pair{155, 0}, std::pair{0, 2}, std::pair{255, 254}, std::pair{17, 100}}) {
    cloth.GridPhase = static_cast<uint8_t>(g);
    cloth.WavePhase = static_cast<uint16_t>(t);
    cloth.BuildGrid();
    const testing::ClothGrid want = testing::ReferenceGrid(g, t);
    for (int p = 0; p < 18; ++p) {
      for (int q = 0; q < 6; ++q) {
        ASSERT_EQ(cloth.GridX[p][q], want.x[p][q]) << g << "/" << t << " p " << p << " q " << q;
        ASSERT_EQ(cloth.GridY[p][q], want.y[p][q]) << g << "/" << t << " p " << p << " q " << q;
      }
    }
  }
}

// The cloth with a player whose note flags and channel values the test sets.
class NoteBumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(player_.Install(), 0);
    ASSERT_TRUE(link_.PlayerDetect());
    cloth_.BuildWaveTable();
  }
  void Note(int channel, uint16_t value) {
    player_.resident().Set(block::NoteFlag(channel), 1);
    pc_.memory().Write16(player_.resident().block() + block::ChannelValue(channel), value);
  }
  // One frame's grid and bumps; the rise of the point in `column` of `row`
  // above its unbumped place.
  int Frame(int column, int row) {
    cloth_.BuildGrid();
    const int16_t place = cloth_.GridY[column][row];
    cloth_.ApplyNoteBumps(pc_, link_);
    return place - cloth_.GridY[column][row];
  }

  Machine pc_;
  player::ScriptedPlayer player_{pc_, player::PlayerScript{}};
  runtime::PlayerLink link_{pc_};
  WaveCloth cloth_;
};

TEST_F(NoteBumpTest, WithoutNotesColumn0TremblesDownToFiveInASixFrameRhythm) {
  std::vector<int> rises;
  for (int frame = 0; frame < 13; ++frame) rises.push_back(Frame(0, 2));
  EXPECT_EQ(rises, (std::vector<int>{-1, -2, -3, -4, -5, 0, -1, -2, -3, -4, -5, 0, -1}));
  // Only column 0 of rows 1..4 moves; rows 0 and 5 and the other columns only wave.
  cloth_.BuildGrid();
  const auto unbumped = cloth_.GridY;
  cloth_.ApplyNoteBumps(pc_, link_);
  for (int p = 0; p < 18; ++p) {
    for (int q = 0; q < 6; ++q) {
      const bool bumped = p == 0 && q >= 1 && q <= 4;
      if (!bumped) {
        EXPECT_EQ(cloth_.GridY[p][q], unbumped[p][q]) << p << ", " << q;
      }
    }
  }
}

TEST_F(NoteBumpTest, ANoteEveryFrameKeepsThePoint8Up) {
  for (int frame = 0; frame < 5; ++frame) {
    Note(3, 750);  // column 7
    EXPECT_EQ(Frame(7, 3), 8) << frame;
  }
  // Then it sinks a pixel a frame, through its place to 5 below, and snaps back.
  std::vector<int> rises;
  for (int frame = 0; frame < 15; ++frame) rises.push_back(Frame(7, 3));
  EXPECT_EQ(rises, (std::vector<int>{7, 6, 5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, 0, -1}));
  EXPECT_EQ(cloth_.BumpColumn[3], 7);
}

TEST_F(NoteBumpTest, TheChannelValueNamesTheColumnAndValuesFrom1800TakeTheLast) {
  struct Case {
    uint16_t value, column;
  };
  for (const Case c : {Case{0, 0}, Case{99, 0}, Case{100, 1}, Case{1234, 12}, Case{1799, 17},
                       Case{1800, 17}, Case{65535, 17}}) {
    Note(1, c.value);
    EXPECT_EQ(Frame(c.column, 1), 8) << c.value;
    EXPECT_EQ(cloth_.BumpColumn[1], c.column) << c.value;
  }
  // The flag is taken: the next frame has no note.
  EXPECT_EQ(player_.resident().Get(block::NoteFlag(1)), 0);
  EXPECT_EQ(Frame(17, 1), 7);
}

TEST_F(NoteBumpTest, EachChannelBumpsItsOwnRow) {
  Note(2, 500);
  Note(4, 1600);
  cloth_.BuildGrid();
  const auto unbumped = cloth_.GridY;
  cloth_.ApplyNoteBumps(pc_, link_);
  EXPECT_EQ(unbumped[5][2] - cloth_.GridY[5][2], 8);
  EXPECT_EQ(unbumped[16][4] - cloth_.GridY[16][4], 8);
  // Channels 1 and 3 had no note: column 0 sinks by one.
  EXPECT_EQ(unbumped[0][1] - cloth_.GridY[0][1], -1);
  EXPECT_EQ(unbumped[0][3] - cloth_.GridY[0][3], -1);
}

}  // namespace
}  // namespace kalvero::parts::textpages
