#include "host/wav_writer.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <system_error>
#include <vector>

namespace kalvero::host {

namespace {

constexpr long kHeaderSize = 44;

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  Put16(p, static_cast<uint16_t>(v));
  Put16(p + 2, static_cast<uint16_t>(v >> 16));
}

}  // namespace

bool WavWriter::Create(const std::filesystem::path& path) {
  path_ = path;
  file_.reset(std::fopen(path.c_str(), "wb"));
  if (!file_) {
    Fail("cannot write");
    return false;
  }
  return WriteHeader();
}

void WavWriter::Begin(int rate, int channels) {
  rate_ = rate;
  channels_ = channels;
}

void WavWriter::Fail(const char* what) {
  // The first error is kept, as later ones may only follow from it. errno must still be that of
  // the failed call.
  if (error_.empty())
    error_ = std::string(what) + " " + path_.string() + ": " + std::strerror(errno);
}

void WavWriter::Append(std::span<const int16_t> samples) {
  if (!file_ || failed() || channels_ == 0) return;
  // WAV is little-endian, as is every host this runs on; write bytes anyway.
  std::vector<uint8_t> bytes(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i)
    Put16(&bytes[i * 2], static_cast<uint16_t>(samples[i]));
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) {
    Fail("cannot write");
    return;
  }
  frames_ += static_cast<int64_t>(samples.size()) / channels_;
}

void WavWriter::AppendSilence(int64_t frames) {
  static const std::array<int16_t, 4096> kZeros{};
  int64_t samples = frames * channels_;
  while (samples > 0 && !failed()) {
    auto chunk = static_cast<size_t>(std::min<int64_t>(samples, kZeros.size()));
    chunk -= chunk % static_cast<size_t>(channels_);
    Append(std::span(kZeros.data(), chunk));
    samples -= static_cast<int64_t>(chunk);
  }
}

bool WavWriter::Finish(int64_t frames) {
  if (!file_) return false;
  if (frames_ < frames) AppendSilence(frames - frames_);
  if (!failed() && frames_ > frames) {
    // The player renders a tick ahead; the file ends where the run did.
    if (std::fflush(file_.get()) != 0) Fail("cannot write");
    std::error_code ec;
    std::filesystem::resize_file(path_,
                                 static_cast<uintmax_t>(kHeaderSize + frames * channels_ * 2), ec);
    if (ec && error_.empty()) error_ = "cannot cut " + path_.string() + ": " + ec.message();
    frames_ = frames;
  }
  bool ok = !failed() && WriteHeader();
  if (std::fclose(file_.release()) != 0) Fail("cannot write");
  return ok && !failed();
}

bool WavWriter::WriteHeader() {
  int channels = std::max(channels_, 1);
  uint64_t dataBytes = static_cast<uint64_t>(frames_) * static_cast<uint64_t>(channels) * 2;
  auto data = static_cast<uint32_t>(
      std::min<uint64_t>(dataBytes, std::numeric_limits<uint32_t>::max() - kHeaderSize));
  std::array<uint8_t, kHeaderSize> h{};
  std::memcpy(&h[0], "RIFF", 4);
  Put32(&h[4], static_cast<uint32_t>(data + kHeaderSize - 8));
  std::memcpy(&h[8], "WAVEfmt ", 8);
  Put32(&h[16], 16);
  Put16(&h[20], 1);  // PCM
  Put16(&h[22], static_cast<uint16_t>(channels));
  Put32(&h[24], static_cast<uint32_t>(rate_));
  Put32(&h[28], static_cast<uint32_t>(rate_ * channels * 2));
  Put16(&h[32], static_cast<uint16_t>(channels * 2));
  Put16(&h[34], 16);
  std::memcpy(&h[36], "data", 4);
  Put32(&h[40], data);
  if (std::fseek(file_.get(), 0, SEEK_SET) != 0 ||
      std::fwrite(h.data(), 1, h.size(), file_.get()) != h.size() ||
      std::fseek(file_.get(), 0, SEEK_END) != 0) {
    Fail("cannot write");
    return false;
  }
  return true;
}

}  // namespace kalvero::host
