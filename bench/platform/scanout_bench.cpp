// Scan-out of one mode 13h frame, with and without the RGB conversion, against
// a plain copy of the same 64000 bytes, and CPU access through the window.
// Prints the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/frame.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/vga.h"

namespace {

using kalvero::Frame;
using kalvero::Memory;
using kalvero::Vga;

struct Mode13Screen {
  Memory mem;
  Vga vga{mem};
  Mode13Screen() {
    mem.AttachVga(&vga);
    vga.SetMode(0x13);
    for (uint32_t a = 0; a < 64000; ++a)
      mem.Write8({kalvero::ports::kVgaSegment, static_cast<uint16_t>(a)},
                 static_cast<uint8_t>(a * 7));
  }
};

void BM_Memcpy64000(benchmark::State& state) {
  std::vector<uint8_t> src(64000, 0x5A), dst(64000);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size());
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Memcpy64000);

void BM_ScanOutMode13(benchmark::State& state) {
  Mode13Screen screen;
  Frame frame;
  for (auto _ : state) {
    screen.vga.ScanOut(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScanOutMode13);

void BM_ScanOutMode13ToRgb(benchmark::State& state) {
  Mode13Screen screen;
  Frame frame;
  std::vector<uint8_t> rgb(64000 * 3);
  for (auto _ : state) {
    screen.vga.ScanOut(frame);
    frame.ToRgb(rgb.data());
    benchmark::DoNotOptimize(rgb.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScanOutMode13ToRgb);

void BM_ScanOutText(benchmark::State& state) {
  Memory mem;
  Vga vga(mem);
  mem.AttachVga(&vga);
  for (uint32_t i = 0; i < 4000; ++i)
    mem.Raw(uint32_t{kalvero::ports::kTextSegment} * 16)[i] = static_cast<uint8_t>(i * 13);
  Frame frame;
  for (auto _ : state) {
    vga.ScanOut(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScanOutText);

// CPU writes and reads through the window, one byte at a time as the parts'
// inner loops store them: a full mode 13h screen, and an unchained page.
void BM_WindowWritesMode13(benchmark::State& state) {
  Mode13Screen screen;
  uint8_t v = 0;
  for (auto _ : state) {
    for (uint32_t a = 0; a < 64000; ++a) {
      screen.mem.Write8({kalvero::ports::kVgaSegment, static_cast<uint16_t>(a)}, v++);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WindowWritesMode13);

void BM_WindowWritesUnchained(benchmark::State& state) {
  Mode13Screen screen;
  screen.vga.Out(kalvero::ports::kSequencer, kalvero::ports::kSeqMemoryMode, 0);
  screen.vga.Out(kalvero::ports::kSequencerData, kalvero::ports::kMemoryModeUnchained, 0);
  uint8_t v = 0;
  for (auto _ : state) {
    for (uint32_t a = 0; a < 16000; ++a) {
      screen.mem.Write8({kalvero::ports::kVgaSegment, static_cast<uint16_t>(a)}, v++);
    }
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_WindowWritesUnchained);

void BM_WindowReadsUnchained(benchmark::State& state) {
  Mode13Screen screen;
  screen.vga.Out(kalvero::ports::kSequencer, kalvero::ports::kSeqMemoryMode, 0);
  screen.vga.Out(kalvero::ports::kSequencerData, kalvero::ports::kMemoryModeUnchained, 0);
  for (auto _ : state) {
    uint32_t sum = 0;
    for (uint32_t a = 0; a < 16000; ++a) {
      sum += screen.mem.Read8({kalvero::ports::kVgaSegment, static_cast<uint16_t>(a)});
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_WindowReadsUnchained);

// Keeps each run's time per iteration so the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        nanosPerIteration[run.benchmark_name()] =
            run.GetAdjustedRealTime() * TimeScale(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> nanosPerIteration;

 private:
  static double TimeScale(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond:
        return 1e9;
      case benchmark::kMillisecond:
        return 1e6;
      case benchmark::kMicrosecond:
        return 1e3;
      default:
        return 1.0;
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& t = reporter.nanosPerIteration;
  auto copy = t.find("BM_Memcpy64000");
  if (copy == t.end() || copy->second <= 0) return 0;
  for (const char* name : {"BM_ScanOutMode13", "BM_ScanOutMode13ToRgb"}) {
    auto it = t.find(name);
    if (it != t.end())
      std::printf("%s / memcpy of 64000 bytes: %.1f\n", name, it->second / copy->second);
  }
  benchmark::Shutdown();
  return 0;
}
