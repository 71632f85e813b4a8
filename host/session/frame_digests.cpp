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

namespace {

// Eight independent lanes over blocks of 64 bytes keep the multipliers busy;
// folded at the end with the size and the bytes after the last block.
class DigestLanes {
 public:
  static constexpr size_t kLanes = 8;
  static constexpr size_t kBlock = 8 * kLanes;

  explicit DigestLanes(uint64_t seed) : seed_(seed) {
    for (size_t l = 0; l < kLanes; ++l) lane_[l] = seed ^ (l + 1);
  }
  // The whole blocks of `p`; the number of bytes they take.
  size_t AddBlocks(const uint8_t* p, size_t size) {
    size_t i = 0;
    for (; i + kBlock <= size; i += kBlock) {
      for (size_t l = 0; l < kLanes; ++l) lane_[l] = Mix(lane_[l], LittleEndianWord(p + i + 8 * l));
    }
    return i;
  }
  uint64_t Finish(uint64_t totalSize, const uint8_t* tail, size_t tailSize) const {
    uint64_t h = Mix(seed_, totalSize);
    for (uint64_t l : lane_) h = Mix(h, l);
    for (size_t i = 0; i < tailSize; ++i) h = Mix(h, tail[i]);
    return h;
  }

 private:
  uint64_t seed_;
  std::array<uint64_t, kLanes> lane_{};
};

}  // namespace

uint64_t Digest(const void* data, size_t size, uint64_t seed) {
  const auto* p = static_cast<const uint8_t*>(data);
  DigestLanes lanes(seed);
  const size_t blocks = lanes.AddBlocks(p, size);
  return lanes.Finish(size, p + blocks, size - blocks);
}

// Read a piece at a time: a WAV of the whole show is close to a gigabyte.
std::optional<uint64_t> DigestOfFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> piece(1024 * DigestLanes::kBlock);
  DigestLanes lanes(0);
  uint64_t total = 0;
  for (;;) {
    in.read(reinterpret_cast<char*>(piece.data()), static_cast<std::streamsize>(piece.size()));
    const auto got = static_cast<size_t>(in.gcount());
    if (in.bad()) return std::nullopt;
    total += got;
    const size_t blocks = lanes.AddBlocks(piece.data(), got);
    if (got < piece.size()) return lanes.Finish(total, piece.data() + blocks, got - blocks);
  }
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
