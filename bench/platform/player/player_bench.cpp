// Player ticks per second with a busy six-channel module: one module tick per
// player tick, rendered at 44000 Hz stereo.  "realtime" is how many times
// faster than the music's own 50 ticks per second that is.
#include <benchmark/benchmark.h>

#include <cmath>

#include "platform/machine.h"
#include "platform/player/music_player.h"
#include "tests/support/module_builder.h"

namespace kalvero::player {
namespace {

using testing::Cell;
using testing::ModuleBuilder;

// Every channel plays a note on every row, with sync cells on some rows.
std::vector<uint8_t> BusyModule() {
  ModuleBuilder b(6);
  std::vector<int8_t> wave(4000);
  for (size_t i = 0; i < wave.size(); ++i) {
    wave[i] = static_cast<int8_t>(100 * std::sin(static_cast<double>(i) * 0.07) *
                                  std::exp(-static_cast<double>(i) / 3000.0));
  }
  b.SetSample(2, wave, 48, false);
  for (int p = 0; p < 4; ++p) {
    b.AddPattern();
    for (int row = 0; row < ModuleBuilder::kRows; ++row) {
      for (int c = 0; c < 6; ++c) {
        bool sync = c == 5 && row % 16 == 0;
        b.Set(p, row, c,
              {(row * 5 + c * 7 + p) % 36, static_cast<uint8_t>(c % 2 + 1),
               static_cast<uint8_t>(sync ? 0x8 : 0), static_cast<uint8_t>(sync ? 0x21 : 0)});
      }
    }
  }
  b.SetOrders({0, 1, 2, 3});
  return b.Build();
}

std::unique_ptr<ModulePlayer> Module(int channels) {
  std::string error;
  auto image = ReadModule(BusyModule(), error);
  return ModulePlayer::Create(std::move(*image), 44000, channels, true, error);
}

void BM_PlayerTicksOnTheMachine(benchmark::State& state) {
  Machine pc;
  int64_t samples = 0;
  pc.sound().SetListener([&](const SoundCard::Format&, std::span<const int16_t> s) {
    samples += static_cast<int64_t>(s.size());
  });
  MusicPlayer player(pc, {7, 44000, 2, 255});
  player.Install();
  player.Play(Module(2));
  uint64_t before = player.ticks();
  for (auto _ : state) {
    pc.IdleUntil(pc.Now() + kSecond);  // 50 ticks
  }
  double ticks = static_cast<double>(player.ticks() - before);
  state.counters["ticks"] = benchmark::Counter(ticks, benchmark::Counter::kIsRate);
  state.counters["realtime"] = benchmark::Counter(ticks / 50.0, benchmark::Counter::kIsRate);
  benchmark::DoNotOptimize(samples);
}
BENCHMARK(BM_PlayerTicksOnTheMachine)->Unit(benchmark::kMillisecond);

void BM_ModuleTicks(benchmark::State& state) {
  auto module = Module(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(module->PlayTick(200).frames);
  state.counters["realtime"] = benchmark::Counter(static_cast<double>(state.iterations()) / 50.0,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ModuleTicks)->Arg(1)->Arg(2);

}  // namespace
}  // namespace kalvero::player
