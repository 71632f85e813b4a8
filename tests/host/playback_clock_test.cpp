#include "host/window/playback_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "tests/host/simulated_device.h"

namespace kalvero::host {
namespace {

using namespace testing_support;

struct Stall {
  VirtualTime at;  // the frame start it hits
  int64_t length;
  bool wholeProcess = false;  // the device's thread stops too
};

struct Scenario {
  int64_t hold = kChunk;  // what the device holds taken but not heard
  int64_t ask = 0;        // what a sound server asks for at once
  double speed = 1.0;
  int64_t startDelay = 0;
  std::vector<Stall> stalls;
  VirtualTime music = 20 * kSecond;  // the card is open from 0 to here
  VirtualTime after = 0;             // frames after the card closes
};

struct Shown {
  VirtualTime time;
  int64_t wall;
};

// The live session's loop on a simulated clock: the machine computes each
// frame in 1.5 ms of wall time, a sleep oversleeps by 0.3 ms, and a picture
// is shown once its moment is heard.
struct Outcome {
  std::vector<Shown> shown;
  std::vector<std::pair<int64_t, int64_t>> stallWalls;
  int64_t closeWall = 0;
};

Outcome Simulate(const Scenario& run, SimulatedDevice& device) {
  constexpr int64_t kCompute = 1'500'000;
  constexpr int64_t kOversleep = 300'000;
  PlaybackClock clock(kLatency);
  Outcome out;
  int64_t wall = 1'000'000'000;
  clock.OpenCard(kRate, kChunk, run.hold, 0, run.ask);
  VirtualTime nextTick = 0;
  std::deque<VirtualTime> pending;
  auto showDue = [&] {
    VirtualTime upTo = clock.Heard(device.queued(), wall) + kFrame / 2;
    while (!pending.empty() && pending.front() <= upTo) {
      out.shown.push_back({pending.front(), wall});
      pending.pop_front();
    }
  };
  for (int64_t n = 1;; ++n) {
    const VirtualTime t = n * kFrame;
    if (t > run.music + run.after) break;
    if (clock.cardOpen() && t > run.music) {
      device.End();
      clock.CloseCard(device.queued(), wall);
      out.closeWall = wall;
    }
    while (clock.cardOpen() && nextTick <= t) {
      clock.Queued(nextTick, kTickFrames);
      device.Queue(kTickFrames);
      nextTick += kTick;
    }
    wall += kCompute;
    device.AdvanceTo(wall);
    for (const Stall& stall : run.stalls) {
      if (stall.at > t - kFrame && stall.at <= t) {
        out.stallWalls.emplace_back(wall, wall + stall.length);
        if (stall.wholeProcess) device.Freeze(wall + stall.length);
        wall += stall.length;
        device.AdvanceTo(wall);
      }
    }
    pending.push_back(t);
    for (;;) {
      PlaybackClock::Step step = clock.AtFrame(t, device.queued(), wall);
      EXPECT_FALSE(step.deviceStuck) << "at " << t;
      if (step.startDevice) device.Start(wall);
      showDue();
      if (step.wait == 0) break;
      int64_t sleep = step.wait;
      if (!pending.empty()) {
        sleep =
            std::min(sleep, clock.UntilHeard(pending.front() - kFrame / 2, device.queued(), wall));
      }
      wall += std::max<int64_t>(sleep, 100'000) + kOversleep;
      device.AdvanceTo(wall);
    }
  }
  return out;
}

// Every picture shown while its sound was heard, within one frame of it (and
// `more` besides); pictures due while the host stood still are late and not
// counted.
void ExpectPictureWithSound(const Outcome& out, const SimulatedDevice& device, VirtualTime music,
                            int64_t more = 0) {
  int counted = 0;
  for (const Shown& s : out.shown) {
    if (s.time >= music - kFrame) continue;
    double heard = device.HeardAt(Frames(s.time));
    ASSERT_GE(heard, 0) << "the sound of " << s.time << " was never heard";
    bool nearStall = std::any_of(out.stallWalls.begin(), out.stallWalls.end(), [&](auto& w) {
      return heard >= static_cast<double>(w.first) - kFrame &&
             heard <= static_cast<double>(w.second) + 2 * kFrame;
    });
    if (nearStall) continue;
    ++counted;
    ASSERT_LE(std::abs(static_cast<double>(s.wall) - heard), kFrame + more)
        << "picture of " << s.time / kMillisecond << " ms shown at " << s.wall
        << ", its sound heard at " << heard;
  }
  EXPECT_GT(counted, static_cast<int>(music / kFrame) * 9 / 10);
}

TEST(PlaybackClockTest, ShortStallCostsNothingAudible) {
  for (const DeviceKind& kind : kDevices) {
    SCOPED_TRACE(kind.name);
    SimulatedDevice device(kind.hold, 1.0, 0);
    Scenario run;
    run.hold = kind.hold;
    // 45 ms each, at many moments of the tick and chunk cycles.
    for (int i = 0; i < 12; ++i) {
      run.stalls.push_back({2 * kSecond + i * 1'313 * kMillisecond, 45 * kMillisecond});
    }
    Outcome out = Simulate(run, device);
    EXPECT_EQ(device.silentFrames(), 0) << device.gaps() << " gaps";
    EXPECT_LE(device.maxQueued(), Frames(kLatency + 2 * kTick));
    ExpectPictureWithSound(out, device, run.music);
  }
}

// A desktop stops the whole process for 58 ms, just short of the latency,
// at many moments: a sound server that holds 160 ms and asks for a quarter
// of it at a time plays on from what it holds, and then asks for the stall
// and its quarter at once, which the queue has.
TEST(PlaybackClockTest, WholeProcessStallShorterThanTheLatencyOnASoundServer) {
  constexpr int64_t kServerHold = 7056;  // 160 ms at 44.1 kHz
  SimulatedDevice device(kServerHold, 1.0, 0, kServerHold / 4);
  Scenario run;
  run.hold = kServerHold;
  run.ask = kServerHold / 4;
  run.music = 40 * kSecond;
  for (int i = 0; i < 30; ++i) {
    run.stalls.push_back({2 * kSecond + i * 1'237 * kMillisecond, 58 * kMillisecond, true});
  }
  Outcome out = Simulate(run, device);
  EXPECT_EQ(device.silentFrames(), 0) << device.gaps() << " gaps";
  // The device's clock moves a server's ask at a time: a picture comes
  // within half of it more.
  ExpectPictureWithSound(out, device, run.music, 20 * kMillisecond);
}

TEST(PlaybackClockTest, LongStallIsOneGapThenTheShowGoesOnFromWhereItWas) {
  for (const DeviceKind& kind : kDevices) {
    SCOPED_TRACE(kind.name);
    SimulatedDevice device(kind.hold, 1.0, 0);
    Scenario run;
    run.hold = kind.hold;
    run.stalls.push_back({5 * kSecond, 400 * kMillisecond});
    Outcome out = Simulate(run, device);
    EXPECT_EQ(device.gaps(), 1);
    // The silence is the stall less the sound queued and held, no more:
    // nothing is put in on top.
    EXPECT_LE(device.silentFrames(), Frames(400 * kMillisecond - kLatency + kTick / 2));
    EXPECT_GE(device.silentFrames(), Frames(400 * kMillisecond - kLatency - 2 * kTick));
    EXPECT_LE(device.maxQueued(), Frames(kLatency + 2 * kTick));
    ExpectPictureWithSound(out, device, run.music);
  }
}

TEST(PlaybackClockTest, LateDeviceLosesNoMusicAndThePictureWaitsForIt) {
  for (const DeviceKind& kind : kDevices) {
    SCOPED_TRACE(kind.name);
    SimulatedDevice device(kind.hold, 1.0, 300 * kMillisecond);
    Scenario run;
    run.hold = kind.hold;
    Outcome out = Simulate(run, device);
    EXPECT_EQ(device.silentFrames(), 0);
    EXPECT_EQ(device.HeardAt(0), device.firstHeard()) << "the music from its first sample";
    ASSERT_FALSE(out.shown.empty());
    EXPECT_GE(static_cast<double>(out.shown.front().wall), device.firstHeard() - kFrame);
    EXPECT_LE(device.maxQueued(), Frames(kLatency + 2 * kTick));
    ExpectPictureWithSound(out, device, run.music);
  }
}

TEST(PlaybackClockTest, DeviceClockOffByThreePercentOverAWholeModule) {
  for (const DeviceKind& kind : kDevices) {
    for (double speed : {1.03, 0.97}) {
      SCOPED_TRACE(std::string(kind.name) + " at " + std::to_string(speed));
      SimulatedDevice device(kind.hold, speed, 0);
      Scenario run;
      run.hold = kind.hold;
      run.music = 150 * kSecond;
      Outcome out = Simulate(run, device);
      EXPECT_EQ(device.silentFrames(), 0);
      // A slow device would otherwise gather seconds of queue over the module.
      EXPECT_LE(device.maxQueued(), Frames(kLatency + 2 * kTick));
      ExpectPictureWithSound(out, device, run.music);
    }
  }
}

TEST(PlaybackClockTest, ClosedCardHandsOverToTheWallClockWithoutAJump) {
  for (const DeviceKind& kind : kDevices) {
    SCOPED_TRACE(kind.name);
    SimulatedDevice device(kind.hold, 1.0, 0);
    Scenario run;
    run.hold = kind.hold;
    run.music = 3 * kSecond;
    run.after = 2 * kSecond;
    Outcome out = Simulate(run, device);
    // The last moment of music heard, and the wall clock from there on.
    const VirtualTime last = run.music - kFrame;
    const double lastHeard = device.HeardAt(Frames(last));
    ASSERT_GE(lastHeard, 0);
    int after = 0;
    for (const Shown& s : out.shown) {
      if (s.time <= run.music) continue;
      ++after;
      double due = lastHeard + static_cast<double>(s.time - last);
      ASSERT_LE(std::abs(static_cast<double>(s.wall) - due), kFrame) << s.time;
    }
    EXPECT_GT(after, static_cast<int>(run.after / kFrame) - 3);
  }
}

// A program may keep the card open and play nothing for a while.
TEST(PlaybackClockTest, OpenCardWithNothingToPlayGoesAtTheWallClock) {
  PlaybackClock clock(kLatency);
  clock.OpenCard(kRate, kChunk, kChunk, 0);
  clock.Queued(0, Frames(100 * kMillisecond));
  EXPECT_TRUE(clock.AtFrame(100 * kMillisecond, Frames(100 * kMillisecond), 0).startDevice);
  // The device has played it all by wall time 100 ms; the frames after that
  // are due at the pace of the wall clock from there.
  const int64_t wall = 100 * kMillisecond;
  EXPECT_EQ(clock.AtFrame(100 * kMillisecond, 0, wall).wait, 0);
  EXPECT_EQ(clock.AtFrame(300 * kMillisecond, 0, wall).wait, 200 * kMillisecond);
  EXPECT_EQ(clock.AtFrame(300 * kMillisecond, 0, wall + 200 * kMillisecond).wait, 0);
  EXPECT_EQ(clock.Heard(0, wall + 250 * kMillisecond), 350 * kMillisecond);
}

TEST(PlaybackClockTest, DeviceThatTakesNothingIsStuck) {
  PlaybackClock clock(kLatency);
  clock.OpenCard(kRate, kChunk, kChunk, 0);
  clock.Queued(0, Frames(100 * kMillisecond));
  int64_t queued = Frames(100 * kMillisecond);
  PlaybackClock::Step first = clock.AtFrame(100 * kMillisecond, queued, 0);
  EXPECT_TRUE(first.startDevice);
  EXPECT_FALSE(clock.AtFrame(100 * kMillisecond, queued, kSecond).deviceStuck);
  // A paused PC's device takes nothing either, and that is no fault.
  clock.Pause(queued, kSecond);
  clock.Resume(10 * kSecond);
  EXPECT_FALSE(clock.AtFrame(100 * kMillisecond, queued, 11 * kSecond).deviceStuck);
  EXPECT_TRUE(clock.AtFrame(100 * kMillisecond, queued, 13 * kSecond).deviceStuck);
}

}  // namespace
}  // namespace kalvero::host
