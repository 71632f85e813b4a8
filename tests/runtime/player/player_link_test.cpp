/*
 * Installs a scripted resident player in an emulated PC and drives it through PlayerLink, checking
 * both ends. PlayerDetect must succeed first: it obtains the address of the player's data block
 * and its control entry, and the other operations then read or write bytes in that block or call
 * the entry with a code. The tests look at the same block and at the call counts through
 * resident(). Waits run in virtual time and end as the player's ticks arrive, and without a
 * detected player operations must return at once and write nothing.
 */
#include "runtime/player/player_link.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/machine.h"
#include "platform/player/scripted_player.h"

namespace kalvero::runtime {
namespace {

namespace block = player::block;

// Length of one player tick; the default script runs at 50 a second, so 20 ms.
constexpr VirtualTime kTick = kSecond / player::PlayerScript::kDefaultTicksPerSecond;

class PlayerLinkTest : public ::testing::Test {
 protected:
  // Installs the player but leaves detection to the tests. A failed ASSERT here keeps the test
  // body from running.
  void SetUp() override { ASSERT_EQ(player_.Install(), 0); }

  player::ResidentInterface& resident() { return player_.resident(); }
  uint64_t polls() { return resident().controlCalls()[player::control::kPoll]; }
  // Writes the counter straight into the block, behind the player's back, so a test can start from
  // a chosen tick.
  void SetTickCounter(uint32_t value) {
    pc_.memory().Write32(resident().block() + block::kTickCounter, value);
  }

  // Has to come first: the player and the link are both constructed from it.
  Machine pc_;
  player::ScriptedPlayer player_{pc_, player::PlayerScript{}};
  PlayerLink link_{pc_};
};

TEST_F(PlayerLinkTest, DetectFindsTheBlockBehindTheHandshakeAddress) {
  ASSERT_TRUE(link_.PlayerDetect());
  EXPECT_TRUE(link_.PlayerPresent());
  EXPECT_EQ(link_.PlayerBlock(), resident().block());
  EXPECT_EQ(link_.PlayerEntry(), resident().controlEntry());
}

TEST_F(PlayerLinkTest, ControlOperationsPassTheirCodeOnTheStack) {
  ASSERT_TRUE(link_.PlayerDetect());
  link_.PlayerPollingOn();
  EXPECT_TRUE(resident().polling());
  link_.PlayerPoll();
  link_.PlayerPoll();
  link_.PlayerPollingOff();
  EXPECT_FALSE(resident().polling());
  // The raw call with code 3 reaches the same entry as the named ones. The counts below are
  // indexed by code: 0 and 1 are the two polling switches, 2 is the poll.
  link_.PlayerControl(3);
  const auto& calls = resident().controlCalls();
  EXPECT_EQ(calls[0], 1u);
  EXPECT_EQ(calls[1], 1u);
  EXPECT_EQ(calls[2], 2u);
  EXPECT_EQ(calls[3], 1u);
}

TEST_F(PlayerLinkTest, TicksAreTheSigned32BitCounter) {
  ASSERT_TRUE(link_.PlayerDetect());
  SetTickCounter(0x00012345);
  EXPECT_EQ(link_.PlayerTicks(), 0x12345);
  SetTickCounter(0xFFFFFFFF);
  EXPECT_EQ(link_.PlayerTicks(), -1);
  // Reading the counter must not leave interrupts disabled.
  EXPECT_TRUE(pc_.InterruptsEnabled());
}

TEST_F(PlayerLinkTest, ByteArgumentsUseTheirLowByte) {
  ASSERT_TRUE(link_.PlayerDetect());
  link_.PlayerSetVolume(0xFFFF);
  EXPECT_EQ(resident().Get(block::kMasterVolume), 255);
  // Only 0x05 and 0xFE count, so the value lands in sync byte 5, which lies at offset 5 of the
  // block. Reading with 0x0305 finds the same byte.
  link_.PlayerSetSync(0x0105, 0x01FE);
  EXPECT_EQ(resident().Get(5), 0xFE);
  EXPECT_EQ(link_.PlayerGetSync(0x0305), 0xFE);
  link_.PlayerRequestPosition(0x0201, 0x0302);
  EXPECT_EQ(resident().Get(block::kPositionArg1), 1);
  EXPECT_EQ(resident().Get(block::kPositionArg2), 2);
  EXPECT_EQ(resident().Get(block::kPositionRequest), 1);
}

TEST_F(PlayerLinkTest, TakeNoteFlagReadsAndClears) {
  ASSERT_TRUE(link_.PlayerDetect());
  // A nonzero value other than 1 must count as set, and asking for flag 2 must leave flag 3 alone.
  resident().Set(block::NoteFlag(3), 7);
  EXPECT_FALSE(link_.PlayerTakeNoteFlag(2));
  EXPECT_TRUE(link_.PlayerTakeNoteFlag(3));
  EXPECT_EQ(resident().Get(block::NoteFlag(3)), 0);
  EXPECT_FALSE(link_.PlayerTakeNoteFlag(3));
}

// The wait lasts n / 2 ticks with the remainder dropped: 501 gives 250, and both 0 and 1 give
// none.
struct HalfTickCase {
  uint16_t n;
  int ticks;  // ticks the wait lasts
};

class PlayerWaitHalfTicksTest : public PlayerLinkTest,
                                public ::testing::WithParamInterface<HalfTickCase> {};

TEST_P(PlayerWaitHalfTicksTest, WaitsNDivTwoTicksPollingEachPass) {
  ASSERT_TRUE(link_.PlayerDetect());
  const HalfTickCase c = GetParam();
  const int32_t before = link_.PlayerTicks();
  link_.PlayerWaitHalfTicks(c.n);
  EXPECT_EQ(link_.PlayerTicks() - before, c.ticks);
  // Holds for zero ticks too, since the loop polls before it tests the counter.
  EXPECT_GE(polls(), 1u);
  // Idle skipping: a pass per event on the clock (the player's ticks and the
  // VGA's two per frame), not one per microsecond.
  EXPECT_LE(polls(), 8u * static_cast<uint64_t>(c.ticks) + 2);
}

INSTANTIATE_TEST_SUITE_P(Table, PlayerWaitHalfTicksTest,
                         ::testing::Values(HalfTickCase{0, 0}, HalfTickCase{1, 0},
                                           HalfTickCase{2, 1}, HalfTickCase{3, 1},
                                           HalfTickCase{20, 10}, HalfTickCase{501, 250}));

TEST_F(PlayerLinkTest, HalfTickWaitOfOneReturnsAfterOnePoll) {
  ASSERT_TRUE(link_.PlayerDetect());
  link_.PlayerWaitHalfTicks(1);
  EXPECT_EQ(polls(), 1u);
}

struct CrossingCase {
  uint32_t start;
  uint16_t n;
  int ticks;
};

class TickCrossingTest : public PlayerLinkTest,
                         public ::testing::WithParamInterface<CrossingCase> {};

// High words compare signed, low words unsigned: crossing into a new high word
// must not end the wait early nor make it endless.
TEST_P(TickCrossingTest, WaitCountsAcrossHighWordChanges) {
  ASSERT_TRUE(link_.PlayerDetect());
  const CrossingCase c = GetParam();
  SetTickCounter(c.start);
  link_.PlayerWaitHalfTicks(c.n);
  // Added as unsigned so that the sum may wrap.
  EXPECT_EQ(static_cast<uint32_t>(link_.PlayerTicks()), c.start + static_cast<uint32_t>(c.ticks));
}

// 0x0000FFFE plus 3 ends at 0x00010001, a carry into the high word. 0xFFFFFFFE plus 3 runs from -2
// through zero to 1, where the sign changes as well.
INSTANTIATE_TEST_SUITE_P(Table, TickCrossingTest,
                         ::testing::Values(CrossingCase{0x0000FFFE, 6, 3},
                                           CrossingCase{0x0000FFFF, 2, 1},
                                           CrossingCase{0xFFFFFFFE, 6, 3},
                                           CrossingCase{0x0001FFF0, 64, 32}));

TEST_F(PlayerLinkTest, SyncStartRunsTheModule25TicksAndZeroesTheCount) {
  ASSERT_TRUE(link_.PlayerDetect());
  // The counter and sync byte 3 start out nonzero, so that clearing them can be seen.
  SetTickCounter(1000);
  resident().Set(3, 9);
  // The player's own tick total is not reset with the block's counter, so it can measure the 25
  // ticks. The counter has to be zeroed after them, or it would read 25 at the end.
  const uint64_t before = player_.ticks();
  link_.PlayerSyncStart();
  EXPECT_EQ(resident().controlCalls()[player::control::kModuleStart], 1u);
  EXPECT_EQ(resident().Get(3), 0) << "code 3 clears the sync bytes";
  EXPECT_EQ(player_.ticks() - before, 25u);
  EXPECT_EQ(link_.PlayerTicks(), 0);
}

TEST_F(PlayerLinkTest, FadeOutStepsTheVolumeOneTickApartThenWaits50Ticks) {
  ASSERT_TRUE(link_.PlayerDetect());
  // Sample the volume between the player's ticks.
  std::vector<uint8_t> volumes;
  std::vector<int32_t> firstSeenAt;
  const VirtualTime start = pc_.Now();
  // Reschedules itself every half tick. Starting at a quarter tick, it samples at 0.25, 0.75, 1.25
  // and so on, never at the moment of a tick. It refers to this test's locals, so time may only
  // pass inside the test body.
  std::function<void(VirtualTime)> sample = [&](VirtualTime due) {
    uint8_t v = resident().Get(block::kMasterVolume);
    if (volumes.empty() || volumes.back() != v) {
      volumes.push_back(v);
      firstSeenAt.push_back(resident().tickCounter());
    }
    pc_.events().Schedule(due + kTick / 2, sample);
  };
  pc_.events().Schedule(start + kTick / 4, sample);
  link_.PlayerFadeOut();

  std::vector<uint8_t> expected{255};  // the block starts at full volume
  // 253 down to 1 in steps of 2 makes 127 values, and the initial 255 brings the total to 128.
  for (int v = 253; v >= 1; v -= 2) expected.push_back(static_cast<uint8_t>(v));
  EXPECT_EQ(volumes, expected);
  // The first volume was already there before the fade, so the gaps are measured from the second
  // one on.
  for (size_t i = 2; i < firstSeenAt.size(); ++i) {
    EXPECT_EQ(firstSeenAt[i] - firstSeenAt[i - 1], 1) << "volume " << int{volumes[i]};
  }
  // 128 one-tick steps, then 50 ticks of the last volume.
  EXPECT_EQ(link_.PlayerTicks(), 128 + 50);
}

// Sync byte 1 becomes 7 at tick 10 and 9 at tick 12; the wait ends in the
// tick that changes it, as a spinning loop would, idle skipping or not.
TEST(PlayerWaitSyncTest, EndsInTheTickThatChangesTheByte) {
  for (bool idleSkipping : {true, false}) {
    Machine pc;
    pc.SetIdleSkipping(idleSkipping);
    player::PlayerScript script;
    using Target = player::ScriptEvent::Target;
    // Each event gives the target, the index of the byte, its new value and the tick at which it
    // is set.
    script.events = {{Target::kSyncByte, 1, 7, 10}, {Target::kSyncByte, 1, 9, 12}};
    player::ScriptedPlayer player(pc, script);
    ASSERT_EQ(player.Install(), 0);
    PlayerLink link(pc);
    ASSERT_TRUE(link.PlayerDetect());
    const VirtualTime start = pc.Now();

    EXPECT_EQ(link.PlayerWaitSyncWhile(1, 0), 7);
    EXPECT_EQ(player.ticks(), 10u);
    EXPECT_GE(pc.Now(), start + 10 * kTick);
    EXPECT_LE(pc.Now(), start + 10 * kTick + 2 * kMicrosecond);
    // A byte that already differs ends the wait at once.
    const VirtualTime before = pc.Now();
    // The byte holds 7 by now, which already differs from 3, so no virtual time may pass.
    EXPECT_EQ(link.PlayerWaitSyncWhile(1, 3), 7);
    EXPECT_EQ(pc.Now(), before);
    EXPECT_EQ(link.PlayerWaitSyncWhile(1, 7), 9);
    EXPECT_EQ(player.ticks(), 12u);
  }
}

// Sixty million passes if it spun; a few thousand as it idles.
TEST(PlayerWaitSyncTest, AMinuteOfWaitingEndsInItsTick) {
  Machine pc;
  player::PlayerScript script;
  // 3000 ticks at 50 a second make up the minute.
  script.events = {{player::ScriptEvent::Target::kSyncByte, 0, 1, 3000}};
  player::ScriptedPlayer player(pc, script);
  ASSERT_EQ(player.Install(), 0);
  PlayerLink link(pc);
  ASSERT_TRUE(link.PlayerDetect());
  EXPECT_EQ(link.PlayerWaitSyncWhile(0, 0), 1);
  EXPECT_EQ(player.ticks(), 3000u);
}

TEST(PlayerLinkAbsentTest, EveryOperationReturnsAtOnceWithoutAPlayer) {
  Machine pc;
  PlayerLink link(pc);
  EXPECT_FALSE(link.PlayerDetect());
  // Covers the interrupt vectors and the BIOS data from address 0, where writes through a null
  // block pointer would land.
  std::vector<uint8_t> lowMemory(0x600), after(0x600);
  pc.memory().ReadBlock({0, 0}, lowMemory.data(), lowMemory.size());
  const VirtualTime start = pc.Now();
  EXPECT_EQ(link.PlayerTicks(), 0);
  EXPECT_EQ(link.PlayerGetSync(0), 0);
  // Reads give 0 for ever: a wait while 0 would never end.
  EXPECT_EQ(link.PlayerWaitSyncWhile(0, 0), 0);
  EXPECT_FALSE(link.PlayerTakeNoteFlag(1));
  // With a player this would last 32767 ticks, almost eleven minutes; here the clock must not move
  // at all.
  link.PlayerWaitHalfTicks(65535);
  link.PlayerSyncStart();
  link.PlayerFadeOut();
  link.PlayerPoll();
  link.PlayerSetVolume(255);
  link.PlayerSetSync(0, 1);
  link.PlayerRequestPosition(1, 1);
  EXPECT_EQ(pc.Now(), start);
  // Nothing went through the null block pointer either.
  pc.memory().ReadBlock({0, 0}, after.data(), after.size());
  EXPECT_EQ(after, lowMemory);
}

TEST(PlayerLinkAbsentTest, AnyOtherHandshakeAnswerMeansNoPlayer) {
  Machine pc;
  // INT 2Fh is answered, but not with the registers the handshake calls for, so a handler on the
  // vector is not enough to count as a player.
  pc.SetVector(0x2F, pc.RegisterCallback("half a player", [](Registers& r, auto) {
    r.ax = 0;
    r.bx = 0x3F17;
    r.cx = 0x1344;
  }));
  PlayerLink link(pc);
  EXPECT_FALSE(link.PlayerDetect());
  EXPECT_EQ(link.PlayerTicks(), 0);
}

TEST(PlayerLinkAbsentTest, FailedDetectLeavesThePointersAsTheyWere) {
  Machine pc;
  PlayerLink link(pc);
  FarPtr block;
  {
    // Lives only in this inner scope; once it is destroyed, the second PlayerDetect finds nobody
    // to answer.
    player::ScriptedPlayer player(pc, player::PlayerScript{});
    ASSERT_EQ(player.Install(), 0);
    ASSERT_TRUE(link.PlayerDetect());
    block = link.PlayerBlock();
  }
  EXPECT_FALSE(link.PlayerDetect());
  EXPECT_FALSE(link.PlayerPresent());
  // The old address remains after the failure, so PlayerPresent, not the pointer, tells whether a
  // player is there.
  EXPECT_EQ(link.PlayerBlock(), block);
}

}  // namespace
}  // namespace kalvero::runtime
