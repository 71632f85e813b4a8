#pragma once
#include <span>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/program.h"

namespace kalvero {
class Machine;
}

namespace kalvero::host {

// A place to jump to in a recording: the setup or a part, named as the
// timeline names it ("setup", "cube").
struct Chapter {
  VirtualTime start = 0;
  std::string title;
};

// The setup's and each effect part's start, from the same milestones the
// timeline prints; a new power-on starts a new list.
class ChapterMarks {
 public:
  void Listen(Machine& pc, const ProgramRegistry& registry);
  const std::vector<Chapter>& marks() const { return marks_; }

 private:
  std::vector<Chapter> marks_;
};

// The chapters of a recording from virtual time `origin`, `length` long,
// times counted from its start: the chapter running at the origin starts at
// 0, those at or after the end are left out.
std::vector<Chapter> RecordingChapters(std::span<const Chapter> marks, VirtualTime origin,
                                       VirtualTime length);

// The chapters as ffmpeg's metadata file, each one to the next one's start
// and the last one to `length`.
std::string FfmetadataChapters(std::span<const Chapter> chapters, VirtualTime length);

}  // namespace kalvero::host
