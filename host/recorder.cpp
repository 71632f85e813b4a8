#include "host/recorder.h"

#include <array>
#include <vector>

#include "host/frame_pixels.h"
#include "host/interrupt_signal.h"
#include "platform/vga.h"
#include "support/ascii.h"

namespace kalvero::host {

namespace {

constexpr size_t kQueuedFrames = 32;

// The monitor's frame rate as ffmpeg takes it, a fraction: 125875 frames
// take exactly 1796 s (25.175 MHz / 800 x 449 dots).
constexpr int64_t kRateFrames = 125875;
constexpr int64_t kRateSeconds = 1796;
static_assert(Vga::FrameStart(kRateFrames) == kRateSeconds * kSecond);
std::string FrameRate() {
  return std::to_string(kRateFrames) + "/" + std::to_string(kRateSeconds);
}

// The containers we write, and the lossless sound codec each one takes; the
// video goes in as it was encoded.
struct OutputKind {
  std::string_view extension;
  std::string_view soundCodec;
};
constexpr std::array<OutputKind, 3> kOutputKinds = {
    OutputKind{".mkv", "flac"},
    OutputKind{".mp4", "alac"},
    OutputKind{".mov", "alac"},
};

const OutputKind* KindOf(const std::filesystem::path& output) {
  const std::string extension = ascii::Lower(output.extension().string());
  for (const auto& kind : kOutputKinds) {
    if (kind.extension == extension) return &kind;
  }
  return nullptr;
}

// "file:" keeps ffmpeg from reading a name as an option or a protocol.
std::string FfmpegPath(const std::filesystem::path& path) {
  return "file:" + path.string();
}

std::vector<std::string> FfmpegStart(const std::string& ffmpeg) {
  return {ffmpeg, "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
}

}  // namespace

Recorder::~Recorder() {
  if (writer_.joinable()) {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    changed_.notify_all();
    writer_.join();
  }
  encoder_.CloseStdin();
  encoder_.Wait();
  if (started_) RemoveParts();
}

bool Recorder::Check(const std::filesystem::path& output, std::string* error) {
  if (FindOnPath("ffmpeg").empty()) {
    *error =
        "--record needs the ffmpeg program, and there is none on PATH (Debian: apt install ffmpeg)";
    return false;
  }
  if (!KindOf(output)) {
    *error = "--record writes .mkv, .mp4 or .mov files, not " + output.string();
    return false;
  }
  return true;
}

bool Recorder::Start(const std::filesystem::path& output, std::string* error) {
  output_ = output;
  videoPart_ = output.string() + ".video-part.mkv";
  soundPart_ = output.string() + ".sound-part.wav";
  // Same extension: ffmpeg picks the container by it.
  partialOutput_ = output.string() + ".partial" + output.extension().string();
  for (const auto& part : {videoPart_, soundPart_, partialOutput_}) AddTemporary(part.string());
  if (!wav_.Create(soundPart_)) {
    *error = wav_.error();
    RemoveParts();
    return false;
  }
  started_ = true;
  std::vector<std::string> argv = FfmpegStart(FindOnPath("ffmpeg"));
  std::string size = std::to_string(kCaptureWidth) + "x" + std::to_string(kCaptureHeight);
  for (const char* a : {"-f", "rawvideo", "-pix_fmt", "rgb24", "-s"}) argv.emplace_back(a);
  argv.push_back(size);
  // Lossless H.264 in RGB encodes several times faster than FFV1 here;
  // "superfast" halves the size of "ultrafast" on busy pictures for a third
  // more time.
  argv.emplace_back("-framerate");
  argv.push_back(FrameRate());
  for (const char* a : {"-i", "pipe:0", "-c:v", "libx264rgb", "-qp", "0", "-preset", "superfast"}) {
    argv.emplace_back(a);
  }
  argv.push_back(FfmpegPath(videoPart_));
  if (!encoder_.Start(argv, true, error)) return false;
  writer_ = std::thread([this] { WriteFrames(); });
  return true;
}

void Recorder::AddFrame(const Frame& frame) {
  if (!started_) return;
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return queue_.size() < kQueuedFrames || pipeBroken_; });
  if (pipeBroken_) return;
  queue_.push_back(frame);
  ++frames_;
  changed_.notify_all();
}

void Recorder::WriteFrames() {
  std::vector<uint8_t> rgb(static_cast<size_t>(kCaptureWidth) * kCaptureHeight * 3);
  for (;;) {
    Frame frame;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return !queue_.empty() || closing_; });
      if (queue_.empty()) return;
      frame = std::move(queue_.front());
      queue_.pop_front();
    }
    changed_.notify_all();
    FrameToCaptureRgb(frame, rgb);
    if (!encoder_.Write(rgb.data(), rgb.size())) {
      std::lock_guard lock(mutex_);
      pipeBroken_ = true;
      queue_.clear();
      changed_.notify_all();
      return;
    }
  }
}

bool Recorder::Finish(std::string* error) {
  if (!started_) return false;
  {
    std::lock_guard lock(mutex_);
    closing_ = true;
  }
  changed_.notify_all();
  if (writer_.joinable()) writer_.join();
  encoder_.CloseStdin();
  int encoded = encoder_.Wait();
  // The sound as long as the video.
  bool soundOk = sound_.Finish(Vga::FrameStart(static_cast<int64_t>(frames_)));
  bool ok = false;
  if (frames_ == 0) {
    // ffmpeg makes no file of no frames, and says so in its own words.
    *error = "nothing to record in " + output_.string() + ": the run showed no picture";
  } else if (pipeBroken_ || encoded != 0) {
    *error = "ffmpeg failed while recording " + output_.string();
  } else if (!soundOk) {
    *error = wav_.error();
  } else {
    std::vector<std::string> argv = FfmpegStart(FindOnPath("ffmpeg"));
    for (const auto& a :
         {std::string("-i"), FfmpegPath(videoPart_), std::string("-i"), FfmpegPath(soundPart_),
          std::string("-map"), std::string("0:v"), std::string("-map"), std::string("1:a")}) {
      argv.push_back(a);
    }
    for (const char* a : {"-c:v", "copy", "-c:a"}) argv.emplace_back(a);
    argv.emplace_back(KindOf(output_)->soundCodec);
    argv.push_back(FfmpegPath(partialOutput_));
    Subprocess mux;
    if (mux.Start(argv, false, error)) {
      ok = mux.Wait() == 0;
      if (!ok) *error = "ffmpeg could not write " + output_.string();
    }
    std::error_code ec;
    if (ok) std::filesystem::rename(partialOutput_, output_, ec);
    if (ec) {
      ok = false;
      *error = "cannot write " + output_.string() + ": " + ec.message();
    }
  }
  RemoveParts();
  started_ = false;
  return ok;
}

void Recorder::RemoveParts() {
  for (const auto& part : {videoPart_, soundPart_, partialOutput_}) {
    std::error_code ec;
    std::filesystem::remove(part, ec);
    ForgetTemporary(part.string());
  }
}

}  // namespace kalvero::host
