#include "host/session/frame_digests.h"

#include <array>
#include <bit>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/machine.h"

namespace kalvero::host {

namespace {
constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15;

constexpr uint64_t Mix(uint64_t h, uint64_t word) {
  h = (h ^ word) * kMultiplier;
  return h ^ (h >> 29);
}

static_assert(std::endian::native == std::endian::little, "digests read little-endian words");
uint64_t LittleEndianWord(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, sizeof w);
  return w;
}
}  // namespace

uint64_t Digest(const void* data, size_t size, uint64_t seed) {
  const auto* p = static_cast<const uint8_t*>(data);
  // Eight independent lanes keep the multipliers busy; folded at the end.
  constexpr size_t kLanes = 8;
  std::array<uint64_t, kLanes> lane{};
  for (size_t l = 0; l < kLanes; ++l) lane[l] = seed ^ (l + 1);
  size_t i = 0;
  for (; i + 8 * kLanes <= size; i += 8 * kLanes) {
    for (size_t l = 0; l < kLanes; ++l) lane[l] = Mix(lane[l], LittleEndianWord(p + i + 8 * l));
  }
  uint64_t h = Mix(seed, size);
  for (uint64_t l : lane) h = Mix(h, l);
  for (; i < size; ++i) h = Mix(h, p[i]);
  return h;
}

std::optional<uint64_t> DigestOfFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return Digest(bytes.data(), bytes.size());
}

void FrameDigests::Listen(Machine& pc) {
  pc.AddMilestoneListener([this, &pc](const Machine::Milestone& m) {
    if (m.kind != "start") return;
    runs_.push_back(Run{m.text, pc.frameCount() + 1});
  });
  pc.AddFrameListener([this](const Frame& frame) { Add(frame); });
}

void FrameDigests::Add(const Frame& frame) {
  Run& run = runs_.back();
  const std::array<uint64_t, 4> header = {static_cast<uint64_t>(frame.width),
                                          static_cast<uint64_t>(frame.height), frame.number,
                                          static_cast<uint64_t>(frame.time)};
  uint64_t h = Digest(header.data(), sizeof header);
  h = Digest(frame.pixels.data(), frame.pixels.size(), h);
  h = Digest(frame.dac.data(), frame.dac.size(), h);
  run.digest = Mix(run.digest, h);
  ++run.frames;
}

std::string FrameDigests::Text() const {
  std::string text;
  for (size_t i = 0; i < runs_.size(); ++i) {
    const Run& run = runs_[i];
    char line[160];
    std::snprintf(line, sizeof line, "%zu %s first %" PRIu64 " frames %" PRIu64 " %016" PRIx64 "\n",
                  i, run.program.c_str(), run.firstFrame, run.frames, run.digest);
    text += line;
  }
  return text;
}

}  // namespace kalvero::host
