// How fast the test card runs headless.
#include <benchmark/benchmark.h>

#include <chrono>

#include "host/session/testcard.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace kalvero {
namespace {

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
