#include "host/recording/recorder.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <vector>

#include "host/process/interrupt_signal.h"
#include "host/window/frame_pixels.h"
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

// The file to share at the capture's size gets its 4:2:0 video from us
// (FrameToCaptureYuv); the others are RGB that ffmpeg converts and scales.
bool SendsYuv(const RecordSettings& settings) {
  return !settings.lossless && settings.width == kCaptureWidth && settings.height == kCaptureHeight;
}

// The video filters: the size, the colour matrix of the 4:2:0 stream, and
// the pixels' shape.
std::string VideoFilters(const RecordSettings& settings) {
  if (SendsYuv(settings)) return std::string("setsar=") + kCaptureSar;
  std::string scale = "scale=" + std::to_string(settings.width) + ":" +
                      std::to_string(settings.height) + ":flags=neighbor";
  if (!settings.lossless) scale += ":out_color_matrix=bt709:out_range=tv,format=yuv420p";
  const bool capture = settings.width == kCaptureWidth && settings.height == kCaptureHeight;
  return scale + ",setsar=" + (capture ? kCaptureSar : "1");
}

// The sound's own file: AAC in MP4, whose edit list keeps the encoder's
// priming, so in the output the sound starts against the picture as it
// would have encoded there; FLAC in Matroska; ALAC in MP4.
std::string SoundPartExtension(const OutputKind& kind, bool lossless) {
  return lossless && kind.losslessSoundCodec == "flac" ? ".mka" : ".m4a";
}

std::vector<std::string> SoundCodec(const OutputKind& kind, bool lossless) {
  if (lossless) return {"-c:a", std::string(kind.losslessSoundCodec)};
  std::vector<std::string> codec = {"-c:a", std::string(kind.soundCodec)};
  if (kind.soundCodec == "aac") codec.insert(codec.end(), {"-b:a", kSharedSoundRate});
  return codec;
}

constexpr size_t kPageBytes = 4096;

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
  soundPart_ =
      output.string() + ".sound-part" + SoundPartExtension(*KindOf(output), settings.lossless);
  chaptersPart_ = output.string() + ".chapters-part.txt";
  // Same extension: ffmpeg picks the container by it.
  partialOutput_ = output.string() + ".partial" + output.extension().string();
  for (const auto& part : {videoPart_, soundPart_, chaptersPart_, partialOutput_}) {
    AddTemporary(part.string());
  }
  started_ = true;
  sendsYuv_ = SendsYuv(settings);
  soundEncoder_ =
      std::make_unique<SoundEncoder>(soundPart_, SoundCodec(*KindOf(output), settings.lossless));
  sound_ = std::make_unique<SoundTimeline>(*soundEncoder_);
  std::vector<std::string> argv = FfmpegStart(FindOnPath("ffmpeg"));
  std::string size = std::to_string(kCaptureWidth) + "x" + std::to_string(kCaptureHeight);
  for (const char* a : {"-f", "rawvideo", "-pix_fmt", sendsYuv_ ? "yuv420p" : "rgb24", "-s"}) {
    argv.emplace_back(a);
  }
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
  lock.unlock();
  // The recording ends at this frame's end or later: the sound before it is in.
  sound_->Settle(Vga::FrameStart(static_cast<int64_t>(frames_)));
}

void Recorder::WriteFrames() {
  const size_t frameBytes =
      sendsYuv_ ? kCaptureYuvBytes : static_cast<size_t>(kCaptureWidth) * kCaptureHeight * 3;
  // The pipe takes each frame's pages without a copy, so a buffer is filled
  // again only when more than a pipe's worth of other frames has gone in
  // after it, and ffmpeg has read it.  Buffers start on pages of their own.
  const size_t stride = (frameBytes + kPageBytes - 1) / kPageBytes * kPageBytes;
  const size_t buffers = encoder_.pipeCapacity() / frameBytes + 2;
  frameBuffers_.reset(static_cast<uint8_t*>(std::aligned_alloc(kPageBytes, stride * buffers)));
  if (!frameBuffers_) {
    std::lock_guard lock(mutex_);
    pipeBroken_ = true;
    queue_.clear();
    changed_.notify_all();
    return;
  }
  size_t current = 0;
  Frame shown;
  bool shownAny = false;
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
    // A picture that did not change goes again from the buffer it is in.
    if (!shownAny || !frame.ShowsTheSameAs(shown)) {
      current = (current + 1) % buffers;
      std::span<uint8_t> out(frameBuffers_.get() + current * stride, frameBytes);
      if (sendsYuv_) {
        FrameToCaptureYuv(frame, out);
      } else {
        FrameToCaptureRgb(frame, out);
      }
      shown = std::move(frame);
      shownAny = true;
    }
    if (!encoder_.Lend(frameBuffers_.get() + current * stride, frameBytes)) {
      std::lock_guard lock(mutex_);
      pipeBroken_ = true;
      queue_.clear();
      changed_.notify_all();
      return;
    }
  }
}

bool Recorder::Finish(std::string* error, std::span<const Chapter> marks) {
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
  const VirtualTime length = Vga::FrameStart(static_cast<int64_t>(frames_));
  bool soundOk = sound_->Finish(length);
  const std::vector<Chapter> chapters = RecordingChapters(marks, origin_, length);
  bool ok = false;
  if (frames_ == 0) {
    // ffmpeg makes no file of no frames, and says so in its own words.
    *error = "nothing to record in " + output_.string() + ": the run showed no picture";
  } else if (pipeBroken_ || encoded != 0) {
    *error = "ffmpeg failed while recording " + output_.string();
  } else if (!soundOk) {
    *error = soundEncoder_->error();
  } else if (!chapters.empty() && !WriteChapters(chapters, length, error)) {
    // Said in WriteChapters.
  } else {
    std::vector<std::string> argv = FfmpegStart(FindOnPath("ffmpeg"));
    for (const auto& a :
         {std::string("-i"), FfmpegPath(videoPart_), std::string("-i"), FfmpegPath(soundPart_)}) {
      argv.push_back(a);
    }
    if (!chapters.empty()) {
      for (const auto& a :
           {std::string("-f"), std::string("ffmetadata"), std::string("-i"),
            FfmpegPath(chaptersPart_), std::string("-map_chapters"), std::string("2")}) {
        argv.push_back(a);
      }
    }
    for (const char* a : {"-map", "0:v", "-map", "1:a"}) argv.emplace_back(a);
    const OutputKind& kind = *KindOf(output_);
    argv.emplace_back("-c");
    argv.emplace_back("copy");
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

bool Recorder::WriteChapters(std::span<const Chapter> chapters, VirtualTime length,
                             std::string* error) {
  std::ofstream out(chaptersPart_, std::ios::binary | std::ios::trunc);
  out << FfmetadataChapters(chapters, length);
  out.close();
  if (!out) *error = "cannot write " + chaptersPart_.string() + ": " + std::strerror(errno);
  return static_cast<bool>(out);
}

void Recorder::RemoveParts() {
  for (const auto& part : {videoPart_, soundPart_, chaptersPart_, partialOutput_}) {
    std::error_code ec;
    std::filesystem::remove(part, ec);
    ForgetTemporary(part.string());
  }
}

}  // namespace kalvero::host
