#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/frame.h"

namespace kalvero {
class Machine;
}

namespace kalvero::host {

// A 64-bit digest of bytes, the same on every host: a check that a change
// keeps pictures and sound as they were, not a cryptographic hash.
uint64_t Digest(const void* data, size_t size, uint64_t seed = 0);
// The digest of a whole file; nullopt when it cannot be read.
std::optional<uint64_t> DigestOfFile(const std::filesystem::path& path);

// Every frame the machine hands out, folded into one digest per program run
// (from each program's start to the next one's): "--digests" writes them.
class FrameDigests {
 public:
  void Listen(Machine& pc);
  // One line per program run: its number, name, first frame, frame count, digest.
  std::string Text() const;

 private:
  struct Run {
    std::string program;
    uint64_t firstFrame = 0;
    uint64_t frames = 0;
    uint64_t digest = 0;
  };
  void Add(const Frame& frame);
  std::vector<Run> runs_{Run{"power-on"}};
};

}  // namespace kalvero::host
