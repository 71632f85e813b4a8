#pragma once
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "host/sound_timeline.h"
#include "host/subprocess.h"
#include "host/wav_writer.h"
#include "platform/frame.h"

namespace kalvero::host {

// Video and sound of a run in one file through the ffmpeg program.  Frames go
// to ffmpeg through a pipe as they come (lossless H.264) from a writer thread;
// the sound is laid on the virtual clock into a WAV beside it, and both are
// put together at the end (FLAC), as the sound's rate is only known once the
// player opens the card.  The output is written under a temporary name and
// renamed when complete; the part files go whatever way the run ends.
class Recorder {
 public:
  Recorder() = default;
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Is ffmpeg there, and does the file name a kind we can write?  Writes nothing.
  static bool Check(const std::filesystem::path& output, std::string* error);
  bool Start(const std::filesystem::path& output, std::string* error);
  // From the frame listener (the first call is frame 0's picture).
  void AddFrame(const Frame& frame);
  SoundTimeline& sound() { return sound_; }
  // Ends the video after the frames given and the sound at the same length,
  // then writes the output file.
  bool Finish(std::string* error);
  bool started() const { return started_; }
  uint64_t frames() const { return frames_; }

 private:
  void WriteFrames();
  void RemoveParts();

  std::filesystem::path output_;
  std::filesystem::path videoPart_;
  std::filesystem::path soundPart_;
  std::filesystem::path partialOutput_;  // the output until it is complete
  Subprocess encoder_;
  WavWriter wav_;
  SoundTimeline sound_{wav_};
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
