// LoadPicture of a 320 x 200 picture: the decoder alone on a byte span, and
// the whole call through the DOS files into a buffer and into video memory.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/ports.h"
#include "runtime/screen/picture_decoder.h"
#include "runtime/screen/picture_loader.h"
#include "runtime/screen/video.h"

namespace {

using namespace kalvero;
using namespace kalvero::runtime;

// A picture of the kind the show stores: flat bands in runs, and a dithered
// quarter of single pixels (about 26000 stream bytes, like the photographs).
std::vector<uint8_t> StoredPicture() {
  std::vector<uint8_t> out;
  for (int y = 0; y < 200; ++y) {
    int x = 0;
    while (x < 240) {
      const int length = std::min(63, 240 - x);
      out.push_back(static_cast<uint8_t>(0xC0 | length));
      out.push_back(static_cast<uint8_t>((x / 60 + y / 25) % 14));
      x += length;
    }
    for (; x < 320; ++x) out.push_back(static_cast<uint8_t>((x * 7 + y * 13) % 15));
  }
  out.push_back(12);
  for (int i = 0; i < 768; ++i) out.push_back(static_cast<uint8_t>(i));
  return out;
}

void BM_DecodePicture(benchmark::State& state) {
  const std::vector<uint8_t> stored = StoredPicture();
  std::vector<uint8_t> destination(kPicturePixels);
  for (auto _ : state) {
    auto decoded = DecodePicture(
        stored, std::span<uint8_t, kPicturePixels>(destination.data(), kPicturePixels));
    benchmark::DoNotOptimize(decoded);
    benchmark::DoNotOptimize(destination.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stored.size()));
}
BENCHMARK(BM_DecodePicture);

// Machine with a show directory holding the picture at offset 5040.
struct LoadSetUp {
  std::filesystem::path dir;
  Machine pc;
  uint16_t length = 0;

  LoadSetUp() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kalvero-bench-XXXXXX").string();
    dir = mkdtemp(pattern.data());
    std::vector<uint8_t> stored = StoredPicture();
    length = static_cast<uint16_t>(stored.size() + 128);
    std::ofstream file(dir / "KALVERO.EXE", std::ios::binary);
    std::string prefix(5040, '\0');
    file.write(prefix.data(), static_cast<std::streamsize>(prefix.size()));
    file.write(reinterpret_cast<const char*>(stored.data()),
               static_cast<std::streamsize>(stored.size()));
    std::string surplus(128, '\0');
    file.write(surplus.data(), static_cast<std::streamsize>(surplus.size()));
    file.close();
    pc.dos().SetRoots(dir, dir);
    Video(pc).SetMode13();
  }
  ~LoadSetUp() { std::filesystem::remove_all(dir); }
};

void BM_LoadPicture(benchmark::State& state, bool toVideoMemory, bool setPalette) {
  LoadSetUp setUp;
  const uint16_t segment = toVideoMemory ? ports::kVgaSegment : setUp.pc.dos().Allocate(4000).value;
  PictureLoader loader(setUp.pc);
  for (auto _ : state)
    loader.LoadPicture(segment, "KALVERO.EXE", setPalette, 0, 5040, setUp.length);
}
BENCHMARK_CAPTURE(BM_LoadPicture, ToBuffer, false, false);
BENCHMARK_CAPTURE(BM_LoadPicture, ToVideoMemoryWithPalette, true, true);

}  // namespace

namespace {

// Host cost of one retrace wait on the virtual clock (one virtual frame each).
void BM_WaitRetrace(benchmark::State& state) {
  kalvero::Machine pc;
  kalvero::runtime::Video video(pc);
  video.SetMode13();
  for (auto _ : state) video.WaitRetrace();
}
BENCHMARK(BM_WaitRetrace);

}  // namespace
