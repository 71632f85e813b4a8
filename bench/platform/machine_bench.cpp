// What waits and interrupts cost the host on the virtual clock.
#include <benchmark/benchmark.h>

#include "platform/machine.h"
#include "platform/ports.h"

namespace kalvero {
namespace {

void BM_WaitForRetrace(benchmark::State& state) {
  Machine pc;
  for (auto _ : state) {
    // Lets a retrace already under way end first, so the loop after it catches the start of a
    // fresh one and later passes span one full frame. Only the port reads can move the virtual
    // clock here.
    while (pc.In(ports::kInputStatus) & ports::kVerticalRetrace) {
    }
    while (!(pc.In(ports::kInputStatus) & ports::kVerticalRetrace)) {
    }
  }
  state.counters["virtual_ms_per_wait"] =
      static_cast<double>(pc.Now()) / 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WaitForRetrace);

void BM_WaitForRetraceMasked(benchmark::State& state) {
  Machine pc;
  for (auto _ : state) {
    // The same two waits as masked calls: first while the bit is set, then while it is clear.
    pc.InWhile(ports::kInputStatus, ports::kVerticalRetrace, ports::kVerticalRetrace);
    pc.InWhile(ports::kInputStatus, ports::kVerticalRetrace, 0);
  }
  state.counters["virtual_ms_per_wait"] =
      static_cast<double>(pc.Now()) / 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WaitForRetraceMasked);

// One virtual second of IRQ0 at 1000 Hz, taken by a handler that counts and EOIs.
void BM_OneVirtualSecondOfPitInterrupts(benchmark::State& state) {
  Machine pc;
  uint32_t ticks = 0;
  pc.SetVector(0x08, pc.RegisterCallback("count", [&](Registers&, std::span<const uint16_t>) {
    ++ticks;
    // Without this the interrupt controller holds back further IRQ0s and ticks stops rising.
    pc.Out(ports::kPicCommand, ports::kEndOfInterrupt);
  }));
  pc.Out(ports::kPitControl, ports::kPitChannel0SquareWave);
  // The low byte goes first, then the high byte: 0x04A9 is 1193, and 1193182 / 1193 is about 1000.
  pc.Out(ports::kPitChannel0, 0xA9);  // 1193 = 1000 Hz
  pc.Out(ports::kPitChannel0, 0x04);
  for (auto _ : state) {
    uint32_t target = ticks + 1000;
    while (ticks < target) pc.Spin();
  }
  state.counters["interrupts"] = static_cast<double>(ticks);
}
BENCHMARK(BM_OneVirtualSecondOfPitInterrupts);

}  // namespace
}  // namespace kalvero
