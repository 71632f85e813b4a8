/*
 * Builds a complete 31-instrument MOD image in memory, so that tests need no music files. The
 * constructor fixes the channel count and supplies sample 1; the setters then fill patterns,
 * orders and samples, and Build lays out header, order table, signature, patterns and sample data
 * in that order. Build is const and starts from a zeroed header each time, so a builder can be
 * changed and built again.
 */
#pragma once
// Small 31-instrument modules made by the tests themselves.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace kalvero::player::testing {

// ProTracker periods at finetune 0, C-1 to B-3.
constexpr std::array<uint16_t, 36> kPeriods = {
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

// A default cell encodes to four zero bytes: no note, no sample, no effect.
struct Cell {
  int semitone = -1;  // -1: no note
  uint8_t sample = 0;
  uint8_t effect = 0;
  uint8_t param = 0;
};

class ModuleBuilder {
 public:
  static constexpr int kRows = 64;

  explicit ModuleBuilder(int channels) : channels_(channels) {
    // One looped sample: a square wave with a little ramp, loud enough to hear scaling.
    std::vector<int8_t> wave(64);
    // The halves run from 90 down to 59 and from -58 up to -27, so the sign flips once in the
    // middle and again at the loop point.
    for (size_t i = 0; i < wave.size(); ++i)
      wave[i] = static_cast<int8_t>(i < 32 ? 90 - int(i) : -90 + int(i));
    SetSample(1, wave, 64, true);
  }

  int AddPattern() {
    // 64 rows of default cells; with 4 channels that is 256 cells, stored row after row.
    patterns_.emplace_back(static_cast<size_t>(kRows * channels_));
    return static_cast<int>(patterns_.size()) - 1;
  }
  void Set(int pattern, int row, int channel, Cell cell) {
    // With 4 channels, row 2 channel 1 is cell 9. A pattern or cell index past the end throws
    // std::out_of_range.
    patterns_.at(pattern).at(static_cast<size_t>(row * channels_ + channel)) = cell;
  }
  void SetOrders(std::vector<uint8_t> orders) { orders_ = std::move(orders); }
  // A pattern named in the order table beyond the song length still counts.
  void SetHiddenOrder(int index, uint8_t pattern) { hidden_.push_back({index, pattern}); }
  void SetSample(int number, std::vector<int8_t> data, uint8_t volume, bool looped) {
    // Samples are numbered from 1, as in a cell, where 0 names no sample.
    samples_.at(number - 1) = {std::move(data), volume, looped};
  }

  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> out(1084, 0);
    std::memcpy(out.data(), "kalvero test", 12);
    for (int s = 0; s < 31; ++s) {
      const Sample& sample = samples_[s];
      uint8_t* h = out.data() + 20 + s * 30;
      // The header counts 16-bit words: the 64-byte wave is stored as 32, high byte first.
      uint16_t words = static_cast<uint16_t>(sample.data.size() / 2);
      h[22] = static_cast<uint8_t>(words >> 8);
      h[23] = static_cast<uint8_t>(words);
      h[25] = sample.volume;
      if (sample.looped && words > 0) {
        // The repeat start stays zero, so a looped sample repeats over its whole length.
        h[29] = static_cast<uint8_t>(words);
        h[28] = static_cast<uint8_t>(words >> 8);
      } else {
        // A repeat length of one word is the format's mark for a sample that does not loop.
        h[29] = 1;
      }
    }
    out[950] = static_cast<uint8_t>(orders_.size());
    out[951] = 127;
    for (size_t i = 0; i < orders_.size(); ++i) out[952 + i] = orders_[i];
    // Written after the visible orders and not counted in byte 950, the song length.
    for (auto [index, pattern] : hidden_) out[952 + index] = pattern;
    // Four bytes are copied: 6 channels give "6CHN", and 10 give "10CH", cut from "10CHN".
    std::string signature = channels_ == 4 ? "M.K." : std::to_string(channels_) + "CHN";
    std::memcpy(out.data() + 1080, signature.data(), 4);
    for (const auto& pattern : patterns_) {
      for (const Cell& c : pattern) {
        uint16_t period = c.semitone >= 0 ? kPeriods.at(c.semitone) : 0;
        // The sample number is split over bytes 0 and 2. Sample 17, semitone 12 (period 428,
        // 1ACh), effect Ch and parameter 40h become 11 AC 1C 40.
        out.push_back(static_cast<uint8_t>((c.sample & 0xF0) | (period >> 8)));
        out.push_back(static_cast<uint8_t>(period));
        out.push_back(static_cast<uint8_t>(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
        out.push_back(c.param);
      }
    }
    for (const Sample& sample : samples_) {
      for (int8_t v : sample.data) out.push_back(static_cast<uint8_t>(v));
    }
    return out;
  }

 private:
  struct Sample {
    std::vector<int8_t> data;
    uint8_t volume = 0;
    bool looped = false;
  };
  int channels_;
  std::vector<std::vector<Cell>> patterns_;
  std::vector<uint8_t> orders_ = {0};
  std::vector<std::pair<int, uint8_t>> hidden_;
  std::array<Sample, 31> samples_{};
};

}  // namespace kalvero::player::testing
