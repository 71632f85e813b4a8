#pragma once
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/clock.h"
#include "platform/vga.h"

namespace kalvero::bench {

// Made just before a part's frame loop: when the loop is done, adds
// "budget_%", the share of a real-time monitor frame (1/70.086 s) that one
// iteration, one frame of the part, took.
class FrameBudget {
 public:
  explicit FrameBudget(benchmark::State& state) : state_(state), start_(Clock::now()) {}
  ~FrameBudget() {
    if (state_.iterations() == 0) return;
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const double frameSeconds = static_cast<double>(Vga::FrameStart(1)) / kSecond;
    state_.counters["budget_%"] =
        100 * seconds / static_cast<double>(state_.iterations()) / frameSeconds;
  }
  FrameBudget(const FrameBudget&) = delete;
  FrameBudget& operator=(const FrameBudget&) = delete;

 private:
  using Clock = std::chrono::steady_clock;
  benchmark::State& state_;
  Clock::time_point start_;
};

}  // namespace kalvero::bench
