#include "parts/cube/movement_script.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "tests/parts/cube/cube_reference.h"

namespace kalvero::parts::cube {
namespace {

using runtime::ObjectPose;

// Frames on which each state's row ran, the frame the end flag was set on,
// and how often the cross-fade was stepped.
struct ScriptRun {
  std::array<int, 14> frames{};
  int endFrame = 0;
  int fadeCalls = 0;
  std::vector<ObjectPose> poses;  // after each frame's row
};

// sync(frame) is sync byte 2 on that frame, counted from 1.
ScriptRun RunScript(const std::function<uint8_t(int)>& sync, int maxFrames = 2000) {
  Machine pc;
  const runtime::Geometry geometry(pc);
  MovementScript script(geometry);
  ObjectPose pose;
  pose.tz = -500;
  ScriptRun run;
  for (int frame = 1; frame <= maxFrames && !script.endFlag; ++frame) {
    ++run.frames[script.state];
    script.RunRow(
        pose, [&] { return sync(frame); }, [&] { ++run.fadeCalls; });
    run.poses.push_back(pose);
    if (script.endFlag) run.endFrame = frame;
  }
  return run;
}

// States 0 to 9 from the start pose, each with its transition frame: in 90
// frames from -500 to -50, 100 back to -150, 80 in to -70 while the sway
// leaves tx at (255 sin 35 = 146) x 20 / 256 = 11, 11 frames drifting back,
// 100 and 100 of pitch, 88 of yaw, 4 in to -50, 50 still, 4 back to -70.
constexpr std::array<int, 10> kApproachFrames{91, 101, 81, 12, 101, 101, 89, 5, 51, 5};
constexpr int kTumbleStart = 638;  // the first frame of state 10

struct Scenario {
  std::string name;
  std::function<uint8_t(int)> sync;
  int tumble, spin, recede;  // frames in states 10, 11 and 12
};

TEST(MovementScriptTest, FramesInEachStateFollowTheSyncByte) {
  const int t = kTumbleStart;
  const std::vector<Scenario> scenarios = {
      // Set from the first frame on: 100 counted frames, then 22 of spin
      // until the byte is 2 on frame 760, and 60 receding until it is 3.
      {"set early", [](int f) -> uint8_t { return f < 760   ? 1
                                                  : f < 820 ? 2
                                                            : 3; }, 101, 22, 60},
      // Set 62 frames into the tumble: those frames are not counted.
      {"set late", [t](int f) -> uint8_t { return f < t + 62 ? 0
                                                  : f < 850  ? 1
                                                  : f < 900  ? 2
                                                             : 3; },
       163, 50, 50},
      // Ten frames of 0 in the middle are not counted either; the byte is
      // already 2 when the tumble ends, so the spin lasts one frame.
      {"with a gap, then already 2",
       [t](int f) -> uint8_t {
         if (f >= t + 12 && f < t + 22) return 0;
         return f < t + 50 ? 1 : f < 800 ? 2 : 3;
       },
       111, 1, 51},
      // 0 again when the tumble ends: spin and recession one frame each.
      {"back to 0 by the end", [t](int f) -> uint8_t { return f < t + 100 ? 1 : 0; }, 101, 1, 1},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    const ScriptRun run = RunScript(s.sync);
    for (size_t state = 0; state < kApproachFrames.size(); ++state)
      EXPECT_EQ(run.frames[state], kApproachFrames[state]) << "state " << state;
    EXPECT_EQ(run.frames[10], s.tumble);
    EXPECT_EQ(run.frames[11], s.spin);
    EXPECT_EQ(run.frames[12], s.recede);
    EXPECT_EQ(run.frames[13], 1);
    EXPECT_EQ(run.endFrame, kTumbleStart - 1 + s.tumble + s.spin + s.recede + 1);
    EXPECT_EQ(run.fadeCalls, 100);
  }
}

TEST(MovementScriptTest, WithoutTheSyncByteTheCubeTumblesOnAndNeverFades) {
  const ScriptRun run = RunScript([](int) -> uint8_t { return 0; }, 5000);
  EXPECT_EQ(run.endFrame, 0);
  EXPECT_EQ(run.frames[10], 5000 - kTumbleStart + 1);
  EXPECT_EQ(run.fadeCalls, 0);
  // The tumble goes on: 6 degrees of yaw a frame.
  EXPECT_EQ(run.poses.back().yaw, testing::TurnBy(run.poses[run.poses.size() - 2].yaw, 6));
}

TEST(MovementScriptTest, PosesAtTheEndsOfTheStates) {
  const ScriptRun run = RunScript([](int f) -> uint8_t { return f < 800 ? 1 : f < 900 ? 2 : 3; });
  auto after = [&](int frame) { return run.poses[static_cast<size_t>(frame - 1)]; };
  struct Expected {
    int frame;
    int16_t yaw, pitch, roll, tx, tz;
  };
  // 4 degrees of roll for each of 91 frames of sway and drift: 0 - 364 = 356.
  // Pitch 100 x -4 then 100 x 2: 160.  Yaw 88 x -15 = -1320: 120.  The
  // tumble's 100 frames add 800, 1000 and 600 degrees.
  const std::vector<Expected> expected = {
      {90, 0, 0, 0, 0, -50},
      {191, 0, 0, 0, 0, -150},
      {272, 0, 0, 40, 11, -70},
      {284, 0, 0, 356, 0, -70},
      {385, 0, 320, 356, 0, -70},
      {486, 0, 160, 356, 0, -70},
      {575, 120, 160, 356, 0, -70},
      {580, 120, 160, 356, 0, -50},
      {636, 120, 160, 356, 0, -70},
      {kTumbleStart + 99, 0, 80, 76, 0, -70},
      {kTumbleStart + 100, 0, 80, 76, 0, -70},
  };
  for (const Expected& e : expected) {
    const ObjectPose p = after(e.frame);
    EXPECT_EQ(p.yaw, e.yaw) << "frame " << e.frame;
    EXPECT_EQ(p.pitch, e.pitch) << "frame " << e.frame;
    EXPECT_EQ(p.roll, e.roll) << "frame " << e.frame;
    EXPECT_EQ(p.tx, e.tx) << "frame " << e.frame;
    EXPECT_EQ(p.ty, 0) << "frame " << e.frame;
    EXPECT_EQ(p.tz, e.tz) << "frame " << e.frame;
  }
  // Receding 15 a frame from -70 stops at the first value of -700 or less.
  EXPECT_EQ(after(841).tz, -685);
  EXPECT_EQ(after(842).tz, -700);
  EXPECT_EQ(after(899).tz, -700);
  for (const ObjectPose& p : run.poses) {
    for (int16_t angle : {p.yaw, p.pitch, p.roll}) {
      ASSERT_GE(angle, 0);
      ASSERT_LT(angle, 360);
    }
  }
}

TEST(MovementScriptTest, FollowsTheReferenceFrameByFrame) {
  auto sync = [](int f) -> uint8_t { return f < 700 ? 0 : f < 760 ? 1 : f < 790 ? 0 : 2; };
  const ScriptRun run = RunScript(sync, 1200);
  testing::ReferenceScript reference;
  for (size_t k = 0; k < run.poses.size(); ++k) {
    reference.Row(sync(static_cast<int>(k) + 1));
    const ObjectPose& p = run.poses[k];
    const testing::CubePose& q = reference.pose;
    const std::array<int, 6> got{p.yaw, p.pitch, p.roll, p.tx, p.ty, p.tz};
    const std::array<int, 6> want{q.yaw, q.pitch, q.roll, q.tx, q.ty, q.tz};
    ASSERT_EQ(got, want) << "frame " << k + 1;
  }
}

}  // namespace
}  // namespace kalvero::parts::cube
