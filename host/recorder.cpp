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

// The containers we write and the sound codecs each one takes: for sharing
// AAC, which every player knows (FLAC alone is a fifth of a shared file), and
// lossless.  The video goes in as it was encoded.
struct OutputKind {
  std::string_view extension;
  std::string_view soundCodec;
  std::string_view losslessSoundCodec;
};
constexpr std::array<OutputKind, 3> kOutputKinds = {
    OutputKind{".mkv", "aac", "flac"},
    OutputKind{".mp4", "aac", "alac"},
    OutputKind{".mov", "aac", "alac"},
};
constexpr const char* kSharedSoundRate = "192k";

// Visually lossless in 4:2:0 (crf 15 keeps the plasma's reds within a few
// levels) at a sixth of the lossless size; "medium" is a fifth smaller
// than "faster" and still encodes faster than the show runs.
constexpr const char* kSharedQuality = "15";
constexpr const char* kSharedPreset = "medium";
// Lossless: "fast" is a third smaller than "superfast", and faster still
// than real time.
constexpr const char* kLosslessPreset = "fast";

// The capture's shape on screen: 640 x 400 shown at 4:3.
constexpr const char* kCaptureSar = "5/6";
constexpr int kSharedWidth = 1600;
constexpr int kSharedHeight = 1200;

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

// The video filters: the size, the colour matrix of the 4:2:0 stream, and
// the pixels' shape.
std::string VideoFilters(const RecordSettings& settings) {
  std::string scale = "scale=" + std::to_string(settings.width) + ":" +
                      std::to_string(settings.height) + ":flags=neighbor";
  if (!settings.lossless) scale += ":out_color_matrix=bt709:out_range=tv,format=yuv420p";
  const bool capture = settings.width == kCaptureWidth && settings.height == kCaptureHeight;
  return scale + ",setsar=" + (capture ? kCaptureSar : "1");
}

}  // namespace

std::optional<std::pair<int, int>> ParseRecordSize(std::string_view text) {
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return std::nullopt;
  auto number = [](std::string_view digits) -> std::optional<int> {
    if (digits.empty() || digits.size() > 5) return std::nullopt;
    int value = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    return value;
  };
  auto w = number(text.substr(0, x));
  auto h = number(text.substr(x + 1));
  if (!w || !h) return std::nullopt;
  if (*w == kCaptureWidth && *h == kCaptureHeight) return std::pair{*w, *h};
  if (*w == 0 || *w % kSharedWidth != 0 || *h != *w / kSharedWidth * kSharedHeight) {
    return std::nullopt;
  }
  return std::pair{*w, *h};
}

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

bool Recorder::Start(const std::filesystem::path& output, const RecordSettings& settings,
                     std::string* error, VirtualTime origin) {
  output_ = output;
  settings_ = settings;
  origin_ = origin;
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
  argv.emplace_back("-framerate");
  argv.push_back(FrameRate());
  for (const char* a : {"-i", "pipe:0", "-vf"}) argv.emplace_back(a);
  argv.push_back(VideoFilters(settings));
  if (settings.lossless) {
    // Lossless H.264 in RGB encodes several times faster than FFV1 here.
    for (const char* a : {"-c:v", "libx264rgb", "-qp", "0", "-preset", kLosslessPreset}) {
      argv.emplace_back(a);
    }
  } else {
    for (const char* a : {"-c:v", "libx264", "-crf", kSharedQuality, "-preset", kSharedPreset,
                          "-profile:v", "high", "-colorspace", "bt709", "-color_primaries", "bt709",
                          "-color_trc", "bt709", "-color_range", "tv"}) {
      argv.emplace_back(a);
    }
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
    const OutputKind& kind = *KindOf(output_);
    for (const char* a : {"-c:v", "copy", "-c:a"}) argv.emplace_back(a);
    argv.emplace_back(settings_.lossless ? kind.losslessSoundCodec : kind.soundCodec);
    if (!settings_.lossless && kind.soundCodec == "aac") {
      argv.emplace_back("-b:a");
      argv.emplace_back(kSharedSoundRate);
    }
    // A file that plays while it downloads.
    if (kind.extension != ".mkv") {
      argv.emplace_back("-movflags");
      argv.emplace_back("+faststart");
    }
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

std::string Recorder::Summary() const {
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(output_, ec);
  char text[64];
  if (ec) {
    std::snprintf(text, sizeof text, "no file");
  } else {
    const int64_t seconds = Vga::FrameStart(static_cast<int64_t>(frames_)) / kSecond;
    const bool large = bytes >= 1'000'000;
    std::snprintf(text, sizeof text,
                  large ? "%.1f MB, %lld:%02lld of video" : "%.0f kB, %lld:%02lld of video",
                  static_cast<double>(bytes) / (large ? 1e6 : 1e3),
                  static_cast<long long>(seconds / 60), static_cast<long long>(seconds % 60));
  }
  return output_.string() + ": " + text;
}

void Recorder::RemoveParts() {
  for (const auto& part : {videoPart_, soundPart_, partialOutput_}) {
    std::error_code ec;
    std::filesystem::remove(part, ec);
    ForgetTemporary(part.string());
  }
}

}  // namespace kalvero::host
