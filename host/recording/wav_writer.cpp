#include "host/recording/wav_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace kalvero::host {

namespace {

constexpr off_t kHeaderSize = 44;

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  Put16(p, static_cast<uint16_t>(v));
  Put16(p + 2, static_cast<uint16_t>(v >> 16));
}

bool WriteAll(int fd, const uint8_t* data, size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, data, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

}  // namespace

WavWriter::~WavWriter() {
  Close();
}

bool WavWriter::Create(const std::filesystem::path& path, int rate, int channels) {
  path_ = path;
  rate_ = rate;
  channels_ = channels;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    Fail("cannot write");
    return false;
  }
  return WriteHeader();
}

void WavWriter::Begin(int rate, int channels) {
  if (frames_ > 0 || rate <= 0 || channels <= 0) return;
  rate_ = rate;
  channels_ = channels;
  if (fd_ >= 0 && !failed()) WriteHeader();
}

void WavWriter::Fail(const char* what) {
  if (error_.empty())
    error_ = std::string(what) + " " + path_.string() + ": " + std::strerror(errno);
}

void WavWriter::Append(std::span<const int16_t> samples) {
  if (fd_ < 0 || failed() || full_ || channels_ <= 0) return;
  const auto frameBytes = static_cast<uint64_t>(channels_) * 2;
  const uint64_t written = static_cast<uint64_t>(frames_) * frameBytes;
  const uint64_t room = (maxDataBytes_ - std::min(maxDataBytes_, written)) / frameBytes;
  // In size_t: no more than the samples given, which fit in memory.
  size_t frames = samples.size() / static_cast<size_t>(channels_);
  if (frames > room) {
    frames = static_cast<size_t>(room);
    full_ = true;
  }
  // WAV is little-endian, as is every host this runs on; write bytes anyway.
  std::vector<uint8_t> bytes(frames * static_cast<size_t>(channels_) * 2);
  for (size_t i = 0; i < bytes.size() / 2; ++i)
    Put16(&bytes[i * 2], static_cast<uint16_t>(samples[i]));
  if (!WriteAll(fd_, bytes.data(), bytes.size(), kHeaderSize + static_cast<off_t>(written))) {
    Fail("cannot write");
    return;
  }
  frames_ += static_cast<int64_t>(frames);
  // The data first, then the sizes: the header never counts bytes not there.
  UpdateSizes();
}

void WavWriter::AppendSilence(int64_t frames) {
  static const std::array<int16_t, 4096> kZeros{};
  if (channels_ <= 0) return;
  int64_t samples = frames * channels_;
  while (samples > 0 && !failed() && !full_) {
    auto chunk = static_cast<size_t>(std::min<int64_t>(samples, kZeros.size()));
    chunk -= chunk % static_cast<size_t>(channels_);
    Append(std::span(kZeros.data(), chunk));
    samples -= static_cast<int64_t>(chunk);
  }
}

bool WavWriter::Finish(int64_t frames) {
  if (fd_ < 0) return false;
  if (frames_ < frames) AppendSilence(frames - frames_);
  return FinishAtMost(frames);
}

bool WavWriter::FinishAtMost(int64_t frames) {
  if (fd_ < 0) return false;
  if (!failed() && frames_ > frames) {
    // The player renders a tick ahead; the file ends where the run did.
    frames_ = frames;
    if (::ftruncate(fd_, kHeaderSize + static_cast<off_t>(frames_ * channels_ * 2)) != 0) {
      Fail("cannot cut");
    }
    UpdateSizes();
  }
  const bool ok = !failed();
  return Close() && ok;
}

bool WavWriter::Close() {
  if (fd_ < 0) return true;
  const int result = ::close(fd_);
  fd_ = -1;
  if (result != 0) Fail("cannot write");
  return result == 0;
}

bool WavWriter::UpdateSizes() {
  const auto data = static_cast<uint32_t>(static_cast<uint64_t>(frames_) * channels_ * 2);
  std::array<uint8_t, 4> riff{}, chunk{};
  Put32(riff.data(), data + static_cast<uint32_t>(kHeaderSize) - 8);
  Put32(chunk.data(), data);
  if (!WriteAll(fd_, riff.data(), riff.size(), 4) ||
      !WriteAll(fd_, chunk.data(), chunk.size(), 40)) {
    Fail("cannot write");
    return false;
  }
  return true;
}

bool WavWriter::WriteHeader() {
  const auto channels = static_cast<uint16_t>(channels_);
  std::array<uint8_t, kHeaderSize> h{};
  std::memcpy(&h[0], "RIFF", 4);
  std::memcpy(&h[8], "WAVEfmt ", 8);
  Put32(&h[16], 16);
  Put16(&h[20], 1);  // PCM
  Put16(&h[22], channels);
  Put32(&h[24], static_cast<uint32_t>(rate_));
  Put32(&h[28], static_cast<uint32_t>(rate_ * channels_ * 2));
  Put16(&h[32], static_cast<uint16_t>(channels * 2));
  Put16(&h[34], 16);
  std::memcpy(&h[36], "data", 4);
  if (!WriteAll(fd_, h.data(), h.size(), 0)) {
    Fail("cannot write");
    return false;
  }
  return UpdateSizes();
}

}  // namespace kalvero::host
