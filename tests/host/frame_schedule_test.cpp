#include "host/window/frame_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/host/simulated_device.h"

namespace kalvero::host {
namespace {

using namespace testing_support;

constexpr int64_t kHalfFrame = kFrame / 2;

struct Stall {
  VirtualTime at;  // the frame start it hits
  int64_t length;
};

struct LiveRun {
  int64_t hold = kChunk;
  double speed = 1.0;
  int64_t startDelay = 0;
  std::vector<Stall> stalls;
  bool sound = true;  // the card open and playing all along, or closed
  VirtualTime length = 20 * kSecond;
  int changeEvery = 1;  // a new picture every n frames; 0: one still picture
};

struct Shown {
  VirtualTime time;
  int64_t wall;
};

struct Outcome {
  std::vector<Shown> shown;
  std::vector<std::pair<int64_t, int64_t>> stallWalls;
  int frames = 0;
  int pictures = 0;  // frames whose picture differs from the one before
  int waits = 0;
  int64_t firstWall = 0;  // the wall time of the first frame start
  VirtualTime firstTime = 0;
};

// A picture that tells which it is by its pixels alone.
Frame Picture(int index, VirtualTime time, uint64_t number) {
  Frame frame;
  frame.width = 4;
  frame.height = 1;
  frame.time = time;
  frame.number = number;
  frame.pixels = {static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8),
                  static_cast<uint8_t>(index >> 16), 0};
  return frame;
}

// The live session's loop on a simulated clock, as LiveSession::Pace runs
// it: the machine computes a frame in 0.1 ms of wall time, and a wait is
// the window's event wait, to the nearest millisecond (at least one) and
// 0.3 ms more.
Outcome Simulate(const LiveRun& run, SimulatedDevice& device) {
  constexpr int64_t kCompute = 100'000;
  constexpr int64_t kOversleep = 300'000;
  FrameSchedule schedule(kLatency);
  PlaybackClock& clock = schedule.clock();
  if (run.sound) clock.OpenCard(kRate, kChunk, run.hold, 0);
  Outcome out;
  int64_t wall = 1'000'000'000;
  VirtualTime nextTick = 0;
  int picture = 0;
  for (int64_t n = 1; n * kFrame <= run.length; ++n) {
    const VirtualTime t = n * kFrame;
    while (run.sound && nextTick <= t) {
      clock.Queued(nextTick, kTickFrames);
      device.Queue(kTickFrames);
      nextTick += kTick;
    }
    wall += kCompute;
    device.AdvanceTo(wall);
    for (const Stall& stall : run.stalls) {
      if (stall.at > t - kFrame && stall.at <= t) {
        out.stallWalls.emplace_back(wall, wall + stall.length);
        wall += stall.length;
        device.AdvanceTo(wall);
      }
    }
    if (n == 1) {
      out.firstWall = wall;
      out.firstTime = t;
    }
    if (run.changeEvery > 0 && n % run.changeEvery == 0) ++picture;
    ++out.frames;
    if (schedule.Add(Picture(picture, t, static_cast<uint64_t>(n)))) ++out.pictures;
    for (;;) {
      FrameSchedule::Step step = schedule.Next(t, device.queued(), wall);
      EXPECT_FALSE(step.deviceStuck) << "at " << t;
      if (step.startDevice) device.Start(wall);
      if (step.show) out.shown.push_back({step.show->time, wall});
      if (step.wait == 0) break;
      ++out.waits;
      const int64_t ms = std::max<int64_t>((step.wait + kMillisecond / 2) / kMillisecond, 1);
      wall += ms * kMillisecond + kOversleep;
      device.AdvanceTo(wall);
    }
  }
  // The sound still queued plays out, so that every moment is heard.
  device.End();
  device.AdvanceTo(wall + kSecond);
  return out;
}

bool NearAStall(const Outcome& out, double wall) {
  return std::any_of(out.stallWalls.begin(), out.stallWalls.end(), [&](auto& w) {
    return wall >= static_cast<double>(w.first) - kFrame &&
           wall <= static_cast<double>(w.second) + 2 * kFrame;
  });
}

// Each picture shown within half a frame of the moment its sound is heard
// (with the card closed: of its moment on the wall clock from the first
// frame); pictures due while the host stood still are late and not counted.
// Every picture comes once, in order.
void ExpectEachPictureAtItsMoment(const LiveRun& run, const Outcome& out,
                                  const SimulatedDevice& device) {
  int counted = 0;
  for (size_t i = 0; i < out.shown.size(); ++i) {
    const Shown& s = out.shown[i];
    if (i > 0) {
      ASSERT_GT(s.time, out.shown[i - 1].time) << "shown again or out of order";
    }
    if (s.time >= run.length - kFrame) continue;
    const double heard = run.sound ? device.HeardAt(Frames(s.time))
                                   : static_cast<double>(out.firstWall + (s.time - out.firstTime));
    ASSERT_GE(heard, 0) << "the sound of " << s.time << " was never heard";
    if (NearAStall(out, heard)) continue;
    ++counted;
    ASSERT_LE(std::abs(static_cast<double>(s.wall) - heard), kHalfFrame)
        << "picture of " << s.time / kMillisecond << " ms shown at " << s.wall << ", due at "
        << heard;
  }
  EXPECT_GT(counted, out.pictures * 9 / 10);
}

struct Case {
  std::string name;
  LiveRun run;
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (const DeviceKind& kind : kDevices) {
    const std::string on = std::string(", ") + kind.name;
    LiveRun plain;
    plain.hold = kind.hold;
    cases.push_back({std::string("a new picture every frame") + on, plain});
    for (int every : {2, 4}) {
      LiveRun sparser = plain;
      sparser.changeEvery = every;
      cases.push_back({"a new picture every " + std::to_string(every) + " frames" + on, sparser});
    }
    LiveRun stalls = plain;
    for (int i = 0; i < 12; ++i) {
      stalls.stalls.push_back({2 * kSecond + i * 1'313 * kMillisecond, 45 * kMillisecond});
    }
    cases.push_back({std::string("short stalls") + on, stalls});
    LiveRun late = plain;
    late.startDelay = 300 * kMillisecond;
    cases.push_back({std::string("a device 300 ms late") + on, late});
    for (double speed : {1.03, 0.97}) {
      LiveRun drift = plain;
      drift.speed = speed;
      drift.length = 150 * kSecond;
      cases.push_back({std::string(speed > 1 ? "3 % fast" : "3 % slow") + on, drift});
    }
  }
  LiveRun wallClock;
  wallClock.sound = false;
  cases.push_back({"no sound, a new picture every frame", wallClock});
  return cases;
}

TEST(FrameScheduleTest, EachPictureIsShownWhenItsSoundIsHeardWithAtMostOneWaitForIt) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    SimulatedDevice device(c.run.hold, c.run.speed, c.run.startDelay);
    Outcome out = Simulate(c.run, device);
    if (c.run.sound) {
      EXPECT_EQ(device.silentFrames(), 0) << device.gaps() << " gaps";
      // Bursts of up to three frames beyond the latency (and the frame that
      // passes it), no more.
      EXPECT_LE(device.maxQueued(), Frames(kLatency + 4 * kFrame + 2 * kTick));
    }
    ExpectEachPictureAtItsMoment(c.run, out, device);
    // One wake per picture: the machine goes on from the wakes of pictures
    // up to four frames apart, and a wait that comes back a little early
    // for its picture is rare.
    EXPECT_LE(out.waits, out.pictures + out.pictures / 20 + 10)
        << out.pictures << " pictures of " << out.frames << " frames";
  }
}

TEST(FrameScheduleTest, AStillPictureIsShownOnceAndTheMachineWakesEveryFewFrames) {
  for (bool sound : {true, false}) {
    SCOPED_TRACE(sound ? "with sound" : "without sound");
    SimulatedDevice device(882, 1.0, 0);
    LiveRun still;
    still.hold = 882;
    still.sound = sound;
    still.changeEvery = 0;
    Outcome out = Simulate(still, device);
    EXPECT_EQ(out.pictures, 1);
    ASSERT_EQ(out.shown.size(), 1u);
    if (sound) {
      EXPECT_EQ(device.silentFrames(), 0);
    }
    // Not a wait at every frame start: bursts of three frames and more.
    EXPECT_LE(out.waits, out.frames / 3) << out.frames << " frames";
    EXPECT_GT(out.waits, out.frames / 6) << "the machine keeps pace: it still waits";
  }
}

TEST(FrameScheduleTest, APictureIsQueuedOnlyWhenItDiffersFromTheOneBefore) {
  FrameSchedule schedule(kLatency);
  Frame first = Picture(1, kFrame, 1);
  EXPECT_TRUE(schedule.Add(first));
  Frame same = first;
  same.time = 2 * kFrame;
  same.number = 2;
  EXPECT_FALSE(schedule.Add(same)) << "only the time differs";
  struct Change {
    const char* what;
    Frame frame;
  };
  std::vector<Change> changes;
  changes.push_back({"a pixel", Picture(2, 3 * kFrame, 3)});
  Frame colour = first;
  colour.dac[3 * 7 + 2] = 63;
  changes.push_back({"a colour", colour});
  Frame mode = first;
  mode.width = 2;
  mode.height = 2;
  changes.push_back({"the mode", mode});
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    // Against the picture queued last, which is `first` again each time.
    EXPECT_TRUE(schedule.Add(change.frame));
    EXPECT_TRUE(schedule.Add(first));
  }
  EXPECT_EQ(schedule.pending(), 1u + 2 * changes.size());
  // Asked to, it takes the same picture anyway (a view that shows more).
  EXPECT_TRUE(schedule.Add(first, true));
  // A picture shown outside the schedule is what the next is held to.
  schedule.ShowNow(colour);
  EXPECT_EQ(schedule.pending(), 0u);
  EXPECT_FALSE(schedule.Add(colour));
  EXPECT_TRUE(schedule.Add(first));
}

}  // namespace
}  // namespace kalvero::host
