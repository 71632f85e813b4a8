#include "host/recording/chapters.h"

#include "platform/machine.h"

namespace kalvero::host {

namespace {

// The metadata file's special characters are escaped with a backslash.
std::string EscapedValue(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '=' || c == ';' || c == '#' || c == '\\' || c == '\n') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

void ChapterMarks::Listen(Machine& pc, const ProgramRegistry& registry) {
  marks_.clear();
  pc.AddMilestoneListener([this, &registry](const Machine::Milestone& m) {
    if (m.kind != "start") return;
    const ProgramInfo* program = registry.FindByFileName(m.text);
    if (!program || (program->kind != ProgramKind::kEffectPart && program->id != "setup")) return;
    marks_.push_back({m.time, program->id});
  });
}

std::vector<Chapter> RecordingChapters(std::span<const Chapter> marks, VirtualTime origin,
                                       VirtualTime length) {
  std::vector<Chapter> chapters;
  for (const Chapter& mark : marks) {
    const VirtualTime start = mark.start - origin;
    if (start >= length) break;
    if (start <= 0) chapters.clear();
    chapters.push_back({start < 0 ? 0 : start, mark.title});
  }
  return chapters;
}

std::string FfmetadataChapters(std::span<const Chapter> chapters, VirtualTime length) {
  std::string out = ";FFMETADATA1\n";
  for (size_t i = 0; i < chapters.size(); ++i) {
    const VirtualTime end = i + 1 < chapters.size() ? chapters[i + 1].start : length;
    out += "[CHAPTER]\nTIMEBASE=1/" + std::to_string(kSecond) +
           "\nSTART=" + std::to_string(chapters[i].start) + "\nEND=" + std::to_string(end) +
           "\ntitle=" + EscapedValue(chapters[i].title) + "\n";
  }
  return out;
}

}  // namespace kalvero::host
