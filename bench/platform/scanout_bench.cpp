// Scan-out of one mode 13h frame, with and without the RGB conversion, and of
// the unchained and text modes, against a plain copy of the same 64000 bytes
// and of the 256000-byte 32-bit frame, and CPU access through the window.
// Prints the ratios of the medians at the end.
//
//   taskset -c N scanout_bench        (nine repetitions, interleaved, unless given)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/frame.h"
#include "platform/memory.h"
#include "platform/ports.h"
#include "platform/vga.h"

namespace {

using kalvero::Frame;
using kalvero::Memory;
using kalvero::Vga;

// A mode 13h screen filled with a fixed pattern, built anew by each benchmark that uses it. mem
// must stay declared before vga, because members are constructed in that order and vga is built on
// mem.
struct Mode13Screen {
  Memory mem;
  Vga vga{mem};
  Mode13Screen() {
    // The adapter is attached and the mode set before the fill, so that the writes go through the
    // window into video memory. As 7 is odd, any 256 neighbouring pixels hold all 256 colours;
    // pixel 37 gets 259 mod 256 = 3.
    mem.AttachVga(&vga);
    vga.SetMode(0x13);
    for (uint32_t a = 0; a < 64000; ++a)
      mem.Write8({kalvero::ports::kVgaSegment, static_cast<uint16_t>(a)},
                 static_cast<uint8_t>(a * 7));
  }
};

// The baseline for the 8-bit and RGB ratios. DoNotOptimize and ClobberMemory make the compiler
// treat the copied bytes as read, so it cannot drop the copy.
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

// Unchained 320 x 200 with byte addressing, as the mode X parts show it.
void BM_ScanOutUnchained(benchmark::State& state) {
  Mode13Screen screen;
  // Each register takes two writes, the index and then the data, so the pairs must keep their
  // order. The sequencer pair turns chaining off.
  screen.vga.Out(kalvero::ports::kSequencer, kalvero::ports::kSeqMemoryMode, 0);
  screen.vga.Out(kalvero::ports::kSequencerData, kalvero::ports::kMemoryModeUnchained, 0);
  // Zero in the underline register switches doubleword addressing off, and bit 6 of 0xE3 in the
  // mode control register selects byte addressing. Both are needed for the display to step through
  // the planes one address at a time.
  screen.vga.Out(kalvero::ports::kCrtc, kalvero::ports::kCrtcUnderline, 0);
  screen.vga.Out(kalvero::ports::kCrtcData, 0x00, 0);
  screen.vga.Out(kalvero::ports::kCrtc, kalvero::ports::kCrtcModeControl, 0);
  screen.vga.Out(kalvero::ports::kCrtcData, 0xE3, 0);
  Frame frame;
  for (auto _ : state) {
    screen.vga.ScanOut(frame);
    benchmark::DoNotOptimize(frame.pixels.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScanOutUnchained);

void BM_ScanOutMode13ToRgb(benchmark::State& state) {
  Mode13Screen screen;
  Frame frame;
  // Three bytes per pixel, 192000 in all, though the printed ratio still divides by the 64000-byte
  // copy.
  std::vector<uint8_t> rgb(64000 * 3);
  for (auto _ : state) {
    screen.vga.ScanOut(frame);
    frame.ToRgb(rgb.data());
    benchmark::DoNotOptimize(rgb.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScanOutMode13ToRgb);

// The same frame turned into 32-bit RGB, against a plain copy of the RGB frame.
void BM_MemcpyArgbFrame(benchmark::State& state) {
  std::vector<uint32_t> src(64000, 0xFF5A5A5A), dst(64000);
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * sizeof(uint32_t));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MemcpyArgbFrame);

void BM_ScanOutMode13ToArgb(benchmark::State& state) {
  Mode13Screen screen;
  Frame frame;
  std::vector<uint32_t> argb(64000);
  for (auto _ : state) {
    screen.vga.ScanOut(frame);
    frame.ToArgb(argb.data());
    benchmark::DoNotOptimize(argb.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScanOutMode13ToArgb);

// Does the lookup through the portable routine instead of ToArgb, so the two can be compared on
// the same screen. The palette is fetched inside the loop and its cost is part of the time.
void BM_ScanOutMode13ToArgbPortable(benchmark::State& state) {
  Mode13Screen screen;
  Frame frame;
  std::vector<uint32_t> argb(64000);
  for (auto _ : state) {
    screen.vga.ScanOut(frame);
    const auto palette = frame.PaletteArgb();
    kalvero::LookUpColoursPortable(frame.pixels.data(), frame.pixels.size(), palette.data(),
                                   argb.data());
    benchmark::DoNotOptimize(argb.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ScanOutMode13ToArgbPortable);

// The colour lookup alone, from a frame scanned out once.
void BM_ColoursMode13(benchmark::State& state) {
  Mode13Screen screen;
  Frame frame;
  // Scanned out before the timed loop, so the loop pays only for turning the stored pixels into
  // colours.
  screen.vga.ScanOut(frame);
  std::vector<uint32_t> argb(64000);
  for (auto _ : state) {
    frame.ToArgb(argb.data());
    benchmark::DoNotOptimize(argb.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ColoursMode13);

void BM_ColoursMode13Portable(benchmark::State& state) {
  Mode13Screen screen;
  Frame frame;
  screen.vga.ScanOut(frame);
  std::vector<uint32_t> argb(64000);
  for (auto _ : state) {
    const auto palette = frame.PaletteArgb();
    kalvero::LookUpColoursPortable(frame.pixels.data(), frame.pixels.size(), palette.data(),
                                   argb.data());
    benchmark::DoNotOptimize(argb.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ColoursMode13Portable);

// Sets no mode, so it measures the one a new Vga starts in.
void BM_ScanOutText(benchmark::State& state) {
  Memory mem;
  Vga vga(mem);
  mem.AttachVga(&vga);
  // Fills 80 x 25 cells of two bytes, character then attribute, straight at the linear address
  // (segment times 16). Since i * 13 is even for even i, characters get even codes and attributes
  // odd values.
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
  // 64000 is 250 times 256, so v is back at 0 after each full screen and each pass stores the same
  // bytes.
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
  // Only chaining is switched off; the display registers can stay as they are because nothing is
  // scanned out. One address now reaches four planes, so 16000 addresses span the 64000 pixels.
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
    // The sum gives the reads a result that is used, so they cannot be optimised away. It peaks at
    // 16000 * 255 = 4080000, well inside 32 bits.
    uint32_t sum = 0;
    for (uint32_t a = 0; a < 16000; ++a) {
      sum += screen.mem.Read8({kalvero::ports::kVgaSegment, static_cast<uint16_t>(a)});
    }
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_WindowReadsUnchained);

// Keeps each benchmark's time per iteration, every repetition, so the ratios
// of the medians can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Collects the times first and then hands the runs to the base class, which prints the usual
  // table. When only aggregates are reported no single repetitions arrive here, and Median relies
  // on medians_ instead.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // The adjusted time comes in the run's own unit, so it is scaled to nanoseconds to make runs
      // comparable: 12.5 microseconds become 12500.
      const double nanos = run.GetAdjustedRealTime() * TimeScale(run.time_unit);
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        // run_name carries no aggregate suffix, so both maps are keyed by the name that Median is
        // asked for.
        repetitions_[run.run_name.str()].push_back(nanos);
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_[run.run_name.str()] = nanos;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The median of the repetitions, or 0 if the benchmark did not run.
  double Median(const std::string& name) const {
    // The library's own median wins; otherwise it is worked out from the stored repetitions.
    if (auto m = medians_.find(name); m != medians_.end()) return m->second;
    auto it = repetitions_.find(name);
    if (it == repetitions_.end() || it->second.empty()) return 0;
    // Sorts a copy, as the method is const and the stored order stays untouched.
    std::vector<double> times = it->second;
    std::sort(times.begin(), times.end());
    const size_t n = times.size();
    // Nine times give times[4]; four times 10, 12, 15, 20 give (12 + 15) / 2 = 13.5.
    return n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  }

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
  std::map<std::string, std::vector<double>> repetitions_;
  std::map<std::string, double> medians_;
};

void PrintRatios(const RatioReporter& r, const char* baseline, const char* baselineText,
                 std::initializer_list<const char*> names) {
  const double base = r.Median(baseline);
  // A baseline left out by a filter has median 0, so the whole group is skipped rather than
  // divided by zero. A missing benchmark drops only its own line.
  if (base <= 0) return;
  for (const char* name : names) {
    const double t = r.Median(name);
    if (t > 0) std::printf("%-32s / memcpy of %s: %.2f\n", name, baselineText, t / base);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Medians of interleaved repetitions unless the command line says otherwise.
  std::vector<char*> args(argv, argv + argc);
  // Giving a repetition count in any form leaves out all three defaults, including interleaving
  // and aggregates only.
  const bool repetitionsGiven = std::any_of(args.begin(), args.end(), [](const char* a) {
    return std::string_view(a).starts_with("--benchmark_repetitions");
  });
  // Writable arrays, because Initialize takes char pointers and string literals are const.
  static char repetitions[] = "--benchmark_repetitions=9";
  static char interleave[] = "--benchmark_enable_random_interleaving=true";
  static char aggregates[] = "--benchmark_report_aggregates_only=true";
  if (!repetitionsGiven) args.insert(args.end(), {repetitions, interleave, aggregates});
  int count = static_cast<int>(args.size());
  // Takes the flags it knows out of args and lowers count, so it must run before the benchmarks
  // do.
  benchmark::Initialize(&count, args.data());
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The names must match the registered functions exactly; a misspelt one has median 0 and is left
  // out without a message.
  PrintRatios(reporter, "BM_Memcpy64000", "64000 bytes",
              {"BM_ScanOutMode13", "BM_ScanOutUnchained", "BM_ScanOutMode13ToRgb"});
  PrintRatios(reporter, "BM_MemcpyArgbFrame", "the 32-bit RGB frame",
              {"BM_ScanOutMode13ToArgb", "BM_ScanOutMode13ToArgbPortable", "BM_ColoursMode13",
               "BM_ColoursMode13Portable"});
  benchmark::Shutdown();
  return 0;
}
