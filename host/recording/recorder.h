#pragma once
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "host/process/subprocess.h"
#include "host/recording/chapters.h"
#include "host/recording/sound_encoder.h"
#include "host/recording/sound_timeline.h"
#include "platform/frame.h"

namespace kalvero::host {

// How a recording is made.  By default a file to share: H.264 in 4:2:0 at
// a quality that looks lossless, playable about everywhere; lossless, the
// exact RGB picture for study.  640 x 400 plays at 4:3 (its pixels 5:6);
// 1600 x 1200 and its multiples give each pixel of the 320 x 200 modes an
// exact block of square pixels.
struct RecordSettings {
  bool lossless = false;
  int width = 640;
  int height = 400;
};

// "1600x1200": one of the sizes a recording takes (640 x 400, or 1600 x 1200
// times a whole number); nothing for another.
std::optional<std::pair<int, int>> ParseRecordSize(std::string_view text);

// Video and sound of a run in one file through the ffmpeg program.  Frames go
// to ffmpeg through a pipe as they come from a writer thread, the file to
// share as the 4:2:0 video itself, so ffmpeg only encodes; the sound is laid
// on the virtual clock and encoded alongside by a second ffmpeg, started once
// the player opens the card and so sets its rate; the two are put together
// at the end.  Times count from the origin, the virtual time of the first
// frame.
// The output is written under a temporary name and renamed when complete;
// the part files go whatever way the run ends.
class Recorder {
 public:
  Recorder() = default;
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Is ffmpeg there, and does the file name a kind we can write?  Writes nothing.
  static bool Check(const std::filesystem::path& output, std::string* error);
  bool Start(const std::filesystem::path& output, const RecordSettings& settings,
             std::string* error, VirtualTime origin = 0);
  // From the frame listener (the first call is frame 0's picture).
  void AddFrame(const Frame& frame);
  // The sound card's samples at virtual time `now`.
  void Play(const SoundCard::Format& format, std::span<const int16_t> samples, VirtualTime now) {
    if (sound_) sound_->Play(format, samples, now - origin_);
  }
  // Ends the video after the frames given and the sound at the same length,
  // then writes the output file with a chapter at each of `marks` (virtual
  // times) the recording holds.
  bool Finish(std::string* error, std::span<const Chapter> marks = {});
  bool started() const { return started_; }
  uint64_t frames() const { return frames_; }
  const std::filesystem::path& output() const { return output_; }
  // "show.mkv: 41.2 MB, 2:59 of video", once finished.
  std::string Summary() const;

 private:
  void WriteFrames();
  bool WriteChapters(std::span<const Chapter> chapters, VirtualTime length, std::string* error);
  void RemoveParts();

  std::filesystem::path output_;
  RecordSettings settings_;
  VirtualTime origin_ = 0;
  std::filesystem::path videoPart_;
  std::filesystem::path soundPart_;
  std::filesystem::path chaptersPart_;
  std::filesystem::path partialOutput_;  // the output until it is complete
  bool sendsYuv_ = false;
  Subprocess encoder_;
  // The frames as the pipe gets them; they outlive the encoder, which may
  // still be reading them.
  std::unique_ptr<uint8_t, decltype(&std::free)> frameBuffers_{nullptr, &std::free};
  std::unique_ptr<SoundEncoder> soundEncoder_;
  std::unique_ptr<SoundTimeline> sound_;
  bool started_ = false;
  uint64_t frames_ = 0;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Frame> queue_;
  bool closing_ = false;
  bool pipeBroken_ = false;
  std::thread writer_;
};

}  // namespace kalvero::host
