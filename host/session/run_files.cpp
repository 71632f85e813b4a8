#include "host/session/run_files.h"

#include <cstdio>
#include <string>

#include "host/text/time_text.h"
#include "platform/machine.h"
#include "platform/vga.h"
#include "support/png_file.h"
#include "support/report.h"
#include "support/whole_file.h"

namespace kalvero::host {

bool Captures::Start(const Options& options, Machine& pc, VirtualTime origin,
                     const ChapterMarks* chapters) {
  origin_ = origin;
  chapters_ = chapters;
  if (!options.wav.empty()) {
    if (!wav_.Create(options.wav)) {
      Report(wav_.error());
      return false;
    }
    wavTimeline_ = std::make_unique<SoundTimeline>(wav_);
  }
  if (!options.record.empty()) {
    std::string error;
    RecordSettings settings;
    settings.lossless = options.recordLossless;
    settings.width = options.recordWidth;
    settings.height = options.recordHeight;
    if (!recorder_.Start(options.record, settings, &error, origin)) {
      Report(error);
      return false;
    }
    // Frame 0 at once: a run that ends at time 0 still has its picture.
    recorder_.AddFrame(pc.PictureNow());
  }
  return true;
}

void Captures::AddFrame(const Frame& frame) {
  if (recorder_.started()) recorder_.AddFrame(frame);
}

void Captures::Play(const SoundCard::Format& format, std::span<const int16_t> samples,
                    VirtualTime now) {
  if (wavTimeline_) wavTimeline_->Play(format, samples, now - origin_);
  if (recorder_.started()) recorder_.Play(format, samples, now);
}

bool Captures::Finish(VirtualTime end) {
  bool ok = true;
  if (wavTimeline_) {
    // Where the sound ends: silence up to a late power-off is no sound.
    if (!wavTimeline_->FinishAtSoundEnd(end - origin_)) {
      Report(wav_.error());
      ok = false;
    }
    if (wav_.full()) {
      Report("the WAV reached the format's limit of 4 GiB at " +
             SecondsText(wav_.frames() * kSecond / wav_.rate()) +
             " s; the sound after that is not in it");
    }
    if (wavTimeline_->changedFormat()) {
      Report("the sound changed its rate; the WAV keeps the first");
    }
  }
  if (recorder_.started()) {
    std::string error;
    std::span<const Chapter> marks;
    if (chapters_) marks = chapters_->marks();
    if (recorder_.Finish(&error, marks)) {
      Report("recorded " + recorder_.Summary());
    } else {
      Report(error);
      ok = false;
    }
  }
  return ok;
}

Screenshots::Screenshots(const std::vector<Screenshot>& shots, Machine& pc, VirtualTime origin)
    : shots_(shots), taken_(shots.size()), origin_(origin) {
  for (size_t i = 0; i < shots_.size(); ++i) {
    pc.events().Schedule(origin_ + shots_[i].time, [this, i, &pc](VirtualTime) { Take(i, pc); });
  }
}

bool Screenshots::Finish(Machine& pc) {
  VirtualTime end = pc.Now() - origin_;
  for (size_t i = 0; i < shots_.size(); ++i) {
    if (taken_[i]) continue;
    if (shots_[i].time <= end) {
      Take(i, pc);
    } else {
      Report("no picture at " + SecondsText(shots_[i].time) + " s: the run ended at " +
             SecondsText(end / kMillisecond * kMillisecond) + " s");
      ok_ = false;
    }
  }
  return ok_;
}

void Screenshots::Take(size_t i, Machine& pc) {
  taken_[i] = true;
  const Frame picture = pc.PictureNow();
  std::string message;
  if (!png::WritePngFile(shots_[i].file, picture.width, picture.height, png::Colour::kRgb,
                         picture.ToRgb(), &message)) {
    Report(message);
    ok_ = false;
  }
}

bool WriteDigests(const Options& run, const FrameDigests& digests) {
  std::string text = digests.Text();
  if (!run.wav.empty()) {
    const std::optional<uint64_t> wav = DigestOfFile(run.wav);
    if (!wav) {
      Report("cannot read " + run.wav.string() + " back for its digest");
      return false;
    }
    char line[40];
    std::snprintf(line, sizeof line, "wav %016llx\n", static_cast<unsigned long long>(*wav));
    text += line;
  }
  std::string error;
  if (!files::WriteWholeFile(run.digests, text, &error)) {
    Report(error);
    return false;
  }
  return true;
}

}  // namespace kalvero::host
