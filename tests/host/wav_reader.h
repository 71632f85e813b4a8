/*
 * Loads a WAV file whole, checks its header against the fixed layout and returns the samples with
 * their channels interleaved, or nullopt on a mismatch.
 */
#pragma once
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

namespace kalvero::host::testing_support {

// The PCM data of a 16-bit WAV as the writer lays it out (44-byte header).
struct Wav {
  int rate = 0;
  int channels = 0;
  std::vector<int16_t> samples;
  std::vector<uint8_t> bytes;  // the whole file
};

inline std::optional<Wav> ReadWav(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  // The size test comes first, so the header reads here and below stay in bounds; an unopened file
  // yields no bytes and fails it.
  if (bytes.size() < 44 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(&bytes[8], "WAVEfmt ", 8) != 0 || std::memcmp(&bytes[36], "data", 4) != 0) {
    return std::nullopt;
  }
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(bytes[at] | bytes[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  // Both sizes must fit the file: one of 48 bytes has to say 40 and 4.
  if (u32(4) != bytes.size() - 8 || u32(40) != bytes.size() - 44 || u16(20) != 1 || u16(34) != 16) {
    return std::nullopt;
  }
  Wav wav;
  wav.rate = static_cast<int>(u32(24));
  wav.channels = static_cast<int>(u16(22));
  for (size_t at = 44; at + 1 < bytes.size(); at += 2)
    wav.samples.push_back(static_cast<int16_t>(u16(at)));
  // Moved only now, because u16 and u32 read the local vector by reference.
  wav.bytes = std::move(bytes);
  return wav;
}

}  // namespace kalvero::host::testing_support
