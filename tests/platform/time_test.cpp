// Virtual time: PIT edges, the BIOS tick, idle skipping against plain spinning.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace kalvero {
namespace {

void ProgramPit(Machine& pc, uint16_t count) {
  pc.Cli();
  pc.Out(0x43, 0x36);
  pc.Out(0x40, static_cast<uint8_t>(count));
  pc.Out(0x40, static_cast<uint8_t>(count >> 8));
  pc.Sti();
}

struct PitCase {
  uint16_t written;
  uint32_t effective;
  int ratePerSecondFloor;
};

class PitRate : public testing::TestWithParam<PitCase> {};

TEST_P(PitRate, EdgesFallAtMultiplesOfThePeriodFromTheLoad) {
  Machine pc;
  std::vector<VirtualTime> edges;
  pc.SetVector(0x08, pc.RegisterCallback("tick", [&](Registers&, std::span<const uint16_t>) {
    edges.push_back(pc.Now());
    pc.Out(0x20, 0x20);
  }));
  ProgramPit(pc, GetParam().written);
  VirtualTime loaded = pc.pit().loadedAt();
  EXPECT_EQ(pc.pit().count(), GetParam().effective);
  pc.IdleUntil(loaded + kSecond);

  // Each tick is taken at its edge; the handler's own EOI costs one I/O cycle after it.
  ASSERT_EQ(static_cast<int>(edges.size()), GetParam().ratePerSecondFloor);
  for (size_t k = 0; k < edges.size(); ++k) {
    EXPECT_EQ(edges[k], Pit::EdgeTime(loaded, GetParam().effective, static_cast<int64_t>(k + 1)));
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, PitRate,
                         testing::Values(PitCase{0, 65536, 18}, PitCase{59659, 59659, 20},
                                         PitCase{49715, 49715, 24}, PitCase{47727, 47727, 25}));

TEST(BiosTimer, CountsTicksAndChainsTheUserTick) {
  Machine pc;
  int userTicks = 0;
  pc.SetVector(0x1C, pc.RegisterCallback(
                         "user tick", [&](Registers&, std::span<const uint16_t>) { ++userTicks; }));
  pc.IdleUntil(10 * kSecond);
  // 10 s at 1193180 / 65536 Hz.
  EXPECT_EQ(pc.memory().Read32(Bios::kTickCount), 182u);
  EXPECT_EQ(userTicks, 182);
  EXPECT_EQ(pc.pic().inService(), 0) << "the BIOS handler sends its EOI";
}

TEST(BiosTimer, WrapsAtMidnight) {
  Machine pc;
  pc.memory().Write32(Bios::kTickCount, Bios::kTicksPerDay - 1);
  pc.IdleUntil(60 * kMillisecond);
  EXPECT_EQ(pc.memory().Read32(Bios::kTickCount), 0u);
  EXPECT_EQ(pc.memory().Read8(Bios::kMidnight), 1);
}

// The same waits, as programs write them: retrace waits on 3DAh, then a wait on
// a counter that a 20 Hz timer handler bumps.
struct WaitTrace {
  std::vector<VirtualTime> times;
  std::vector<uint8_t> status;
  uint64_t iterations = 0;
};

WaitTrace RunWaits(bool idleSkipping, bool maskedWaits = false) {
  Machine pc;
  pc.SetIdleSkipping(idleSkipping);
  WaitTrace trace;
  volatile uint16_t ticks = 0;
  pc.SetVector(0x08, pc.RegisterCallback("tick", [&](Registers&, std::span<const uint16_t>) {
    ticks = static_cast<uint16_t>(ticks + 1);
    pc.Out(0x20, 0x20);
  }));
  ProgramPit(pc, 59659);
  for (int frame = 0; frame < 5 && maskedWaits; ++frame) {
    pc.InWhile(0x3DA, 0x08, 0x08);
    uint8_t s = pc.InWhile(0x3DA, 0x08, 0x00);
    trace.times.push_back(pc.Now());
    trace.status.push_back(s);
    pc.InWhile(0x3DA, 0x01, 0x00);
    trace.times.push_back(pc.Now());
  }
  for (int frame = 0; frame < 5 && !maskedWaits; ++frame) {
    uint8_t s;
    while ((s = pc.In(0x3DA)) & 0x08) ++trace.iterations;
    while (!((s = pc.In(0x3DA)) & 0x08)) ++trace.iterations;
    trace.times.push_back(pc.Now());
    trace.status.push_back(s);
    // Display enable: wait for the end of the current line's active part.
    while (!((s = pc.In(0x3DA)) & 0x01)) ++trace.iterations;
    trace.times.push_back(pc.Now());
  }
  for (int tick = 0; tick < 4; ++tick) {
    ticks = 0;
    while (ticks == 0) {
      pc.Spin();
      ++trace.iterations;
    }
    trace.times.push_back(pc.Now());
  }
  return trace;
}

TEST(IdleSkipping, GivesExactlyTheTimesOfOneMicrosecondSpinning) {
  WaitTrace spun = RunWaits(false);
  WaitTrace skipped = RunWaits(true);
  EXPECT_EQ(skipped.times, spun.times);
  EXPECT_EQ(skipped.status, spun.status);
  EXPECT_GT(spun.iterations, 100000u);
  // Repeated reads jump to the next change of the status byte or the next event.
  EXPECT_LT(skipped.iterations, spun.iterations / 20);
  WaitTrace masked = RunWaits(true, true);
  EXPECT_EQ(masked.times, spun.times);
  EXPECT_EQ(masked.status, spun.status);
}

TEST(IdleSkipping, RetraceWaitEndsAtTheFirstMicrosecondOfLine412) {
  Machine pc;
  while (!(pc.In(0x3DA) & 0x08)) {
  }
  VirtualTime retrace = Vga::RetraceStart(0);
  EXPECT_GE(pc.Now(), retrace);
  EXPECT_LT(pc.Now(), retrace + kIoCycle);
}

}  // namespace
}  // namespace kalvero

namespace kalvero {
namespace {

// Frames of a still picture are reused; every kind of change still shows at the next frame.
TEST(Frames, EveryChangeShowsAtTheNextFrameStart) {
  Machine pc;
  auto nextFrame = [&pc] {
    pc.IdleUntil(Vga::FrameStart(static_cast<int64_t>(pc.frameCount()) + 1));
  };
  nextFrame();
  ASSERT_EQ(pc.lastFrame().width, 720);
  auto cell = [&pc] { return pc.lastFrame().pixels[720 * 4 + 2]; };  // inside the first glyph
  uint8_t blank = cell();

  pc.memory().Write16({0xB800, 0}, 0x0FDB);  // full block, white on black
  EXPECT_EQ(cell(), blank) << "not before the frame start";
  nextFrame();
  EXPECT_EQ(cell(), 0x3F);  // white through the attribute palette

  pc.memory().Fill({0xB800, 0}, 0, 2);
  nextFrame();
  EXPECT_EQ(cell(), 0);

  SegmentView(pc.memory(), 0xB800).Set16(0, 0x0FDB);
  nextFrame();
  EXPECT_EQ(cell(), 0x3F) << "inner loops over text memory show too";

  Registers r;
  r.ax = 0x0013;
  pc.Int(0x10, r);
  pc.memory().Write8({0xA000, 320 * 10 + 5}, 42);
  nextFrame();
  EXPECT_EQ(pc.lastFrame().width, 320);
  EXPECT_EQ(pc.lastFrame().pixels[320 * 10 + 5], 42);

  pc.Out(0x3C8, 42);
  pc.Out(0x3C9, 1);
  pc.Out(0x3C9, 2);
  pc.Out(0x3C9, 3);
  nextFrame();
  EXPECT_EQ(pc.lastFrame().dac[42 * 3 + 2], 3);
}

// The start address is taken at the start of the retrace (line 412): a write
// just before it shows from the next frame, one just after waits a frame more.
TEST(Frames, StartAddressLatchesAtLine412) {
  Machine pc;
  Registers r;
  r.ax = 0x0013;
  pc.Int(0x10, r);
  auto setStart = [&pc](uint16_t start) {
    pc.Out16(0x3D4, static_cast<uint16_t>(0x0C | (start & 0xFF00)));
    pc.Out16(0x3D4, static_cast<uint16_t>(0x0D | (start << 8)));
  };
  const VirtualTime retrace = Vga::RetraceStart(3);
  pc.IdleUntil(retrace - 10 * kMicrosecond);
  setStart(0x2000);
  pc.IdleUntil(retrace);
  EXPECT_EQ(pc.vga().latchedStart(), 0x2000) << "written before line 412";

  setStart(0x3000);
  pc.IdleUntil(Vga::RetraceStart(4) - kMicrosecond);
  EXPECT_EQ(pc.vga().latchedStart(), 0x2000) << "written after line 412";
  pc.IdleUntil(Vga::RetraceStart(4));
  EXPECT_EQ(pc.vga().latchedStart(), 0x3000);

  // Split across the latch: only the byte written before it counts.
  pc.IdleUntil(Vga::RetraceStart(5) - 4 * kMicrosecond);
  pc.Out16(0x3D4, 0x400C);
  pc.IdleUntil(Vga::RetraceStart(5));
  pc.Out16(0x3D4, 0x550D);
  EXPECT_EQ(pc.vga().latchedStart(), 0x4000);
}

// Smooth scrolling: the start address is taken at the retrace, the panning as
// the frame starts.  Written in the usual order (start address while the frame
// shows, panning in the vertical blank) both arrive in the same frame; in the
// other order the panning comes a frame before its start address.
TEST(Frames, PanningWrittenInTheBlankShowsWithTheStartAddressBeforeIt) {
  Machine pc;
  Registers r;
  r.ax = 0x0013;
  pc.Int(0x10, r);
  pc.Out16(0x3C4, 0x0604);  // unchained, byte addressing
  pc.Out16(0x3D4, 0x0014);
  pc.Out16(0x3D4, 0xE317);
  // Plane p, byte b holds 4b + p: pixel (0, 0) shows the scroll position x = 4 x start + pan / 2.
  for (int p = 0; p < 4; ++p) {
    pc.Out16(0x3C4, static_cast<uint16_t>(0x02 | (1 << p) << 8));
    for (uint16_t b = 0; b < 100; ++b)
      pc.memory().Write8({0xA000, b}, static_cast<uint8_t>(4 * b + p));
  }
  auto start = [&pc](uint8_t s) { pc.Out16(0x3D4, static_cast<uint16_t>(0x0D | s << 8)); };
  auto pan = [&pc](uint8_t v) {
    pc.In(0x3DA);
    pc.Out(0x3C0, 0x33);
    pc.Out(0x3C0, v);
  };
  auto shownAfterNextFrameStart = [&pc] {
    pc.IdleUntil(Vga::FrameStart(static_cast<int64_t>(pc.frameCount()) + 1));
    return pc.lastFrame().pixels[0];
  };
  shownAfterNextFrameStart();
  pc.InWhile(0x3DA, 0x01, 0x01);  // in the displayed part of the frame

  // x = 5: start 1 now, panning 2 once the retrace has begun.
  start(1);
  pc.InWhile(0x3DA, 0x08, 0x00);
  pan(2);
  EXPECT_EQ(shownAfterNextFrameStart(), 5);
  EXPECT_EQ(shownAfterNextFrameStart(), 5);

  // x = 10 in the other order: panning 4 while the frame shows, start 2 after the retrace.
  pc.InWhile(0x3DA, 0x01, 0x01);
  pan(4);
  pc.InWhile(0x3DA, 0x08, 0x00);
  start(2);
  EXPECT_EQ(shownAfterNextFrameStart(), 6) << "the new panning with the old start address";
  EXPECT_EQ(shownAfterNextFrameStart(), 10);
}

// The cursor and blinking cells change the picture by themselves, so those
// frames are scanned again although nothing was written.
TEST(Frames, TheCursorAndBlinkingCellsBlinkOnTheMonitor) {
  Machine pc;  // mode 03h: the cursor at row 0, column 0, lines 13 and 14
  pc.memory().Write16({0xB800, 2}, 0x87DB);  // column 1: a blinking light grey block
  struct Seen {
    int frame;
    uint8_t cursor, block;
  };
  const Seen expected[] = {{1, 7, 7},  {7, 7, 7},  {8, 0, 7},  {15, 0, 7}, {16, 7, 0},
                           {24, 0, 0}, {31, 0, 0}, {32, 7, 7}, {40, 0, 7}};
  for (const Seen& e : expected) {
    pc.IdleUntil(Vga::FrameStart(e.frame));
    const Frame& f = pc.lastFrame();
    ASSERT_EQ(f.number, static_cast<uint64_t>(e.frame));
    EXPECT_EQ(f.pixels[720 * 13 + 4], e.cursor) << "frame " << e.frame;
    EXPECT_EQ(f.pixels[720 * 8 + 9 + 4], e.block) << "frame " << e.frame;
  }
}

// The DAC changes a colour only as its blue component arrives, so a frame that
// starts between the writes of a triplet still shows the whole old colour.
TEST(Frames, AFrameStartingInsideADacTripletShowsTheOldColour) {
  Machine pc;
  Registers r;
  r.ax = 0x0013;
  pc.Int(0x10, r);
  const int64_t next = static_cast<int64_t>(pc.frameCount()) + 1;
  pc.IdleUntil(Vga::FrameStart(next) - 3 * kMicrosecond);
  pc.Out(0x3C8, 15);  // white
  pc.Out(0x3C9, 10);
  pc.Out(0x3C9, 20);  // the frame starts during this write
  ASSERT_EQ(pc.frameCount(), static_cast<uint64_t>(next));
  pc.Out(0x3C9, 30);
  EXPECT_EQ((std::array{pc.lastFrame().dac[45], pc.lastFrame().dac[46], pc.lastFrame().dac[47]}),
            (std::array<uint8_t, 3>{63, 63, 63}));
  pc.IdleUntil(Vga::FrameStart(next + 1));
  EXPECT_EQ((std::array{pc.lastFrame().dac[45], pc.lastFrame().dac[46], pc.lastFrame().dac[47]}),
            (std::array<uint8_t, 3>{10, 20, 30}));
}

}  // namespace
}  // namespace kalvero
