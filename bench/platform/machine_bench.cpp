// What waits and interrupts cost the host on the virtual clock.
#include <benchmark/benchmark.h>

#include <chrono>

#include "host/testcard.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace kalvero {
namespace {

void BM_WaitForRetrace(benchmark::State& state) {
  Machine pc;
  for (auto _ : state) {
    while (pc.In(0x3DA) & 0x08) {
    }
    while (!(pc.In(0x3DA) & 0x08)) {
    }
  }
  state.counters["virtual_ms_per_wait"] =
      static_cast<double>(pc.Now()) / 1e6 / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WaitForRetrace);

void BM_WaitForRetraceMasked(benchmark::State& state) {
  Machine pc;
  for (auto _ : state) {
    pc.InWhile(0x3DA, 0x08, 0x08);
    pc.InWhile(0x3DA, 0x08, 0x00);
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
    pc.Out(0x20, 0x20);
  }));
  pc.Out(0x43, 0x36);
  pc.Out(0x40, 0xA9);  // 1193 = 1000 Hz
  pc.Out(0x40, 0x04);
  for (auto _ : state) {
    uint32_t target = ticks + 1000;
    while (ticks < target) pc.Spin();
  }
  state.counters["interrupts"] = static_cast<double>(ticks);
}
BENCHMARK(BM_OneVirtualSecondOfPitInterrupts);

// Ten virtual seconds of the test card, headless: reports virtual seconds per wall second.
void BM_TestCardHeadless(benchmark::State& state) {
  ProgramRegistry registry;
  registry.Add({"testcard", "TESTCARD", &host::MakeTestCard});
  double wall = 0;
  for (auto _ : state) {
    Machine pc;
    auto start = std::chrono::steady_clock::now();
    pc.dos().ExecProgram(*registry.FindById("testcard"), "10");
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["virtual_s_per_wall_s"] = 10.0 * static_cast<double>(state.iterations()) / wall;
}
BENCHMARK(BM_TestCardHeadless)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kalvero
