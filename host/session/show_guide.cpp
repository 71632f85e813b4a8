#include "host/session/show_guide.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "loader/option_file.h"
#include "support/ascii.h"

namespace kalvero::host {

namespace {

// The parts of the show, in order, with their modules.
struct SequencedPart {
  std::string fileName;
  int module;
};

std::vector<SequencedPart> ShowSequence() {
  std::vector<SequencedPart> parts;
  int module = 0;
  for (const loader::ShowStep& step : loader::kShowOrder) {
    if (step.moduleOffset != 0) ++module;
    parts.push_back({std::string(step.fileName), module});
  }
  return parts;
}

}  // namespace

std::string SyncText(const ProgramInfo& program) {
  if (program.syncBytes.empty()) return "no sync byte";
  std::string text = program.syncBytes.size() == 1 ? "sync byte" : "sync bytes";
  for (size_t i = 0; i < program.syncBytes.size(); ++i) {
    text += (i ? ", " : " ") + std::to_string(program.syncBytes[i]);
  }
  return text;
}

int ModuleOfPart(std::string_view fileName) {
  for (const SequencedPart& part : ShowSequence()) {
    if (ascii::EqualIgnoringCase(part.fileName, fileName)) return part.module;
  }
  return 0;
}

const ProgramInfo* FindShowPart(const ProgramRegistry& registry, std::string_view name) {
  const ProgramInfo* program = registry.Find(name);
  if (!program || program->kind != ProgramKind::kEffectPart) return nullptr;
  return program;
}

std::string ProgramList(const ProgramRegistry& registry) {
  std::string text;
  char line[256];
  const std::vector<SequencedPart> sequence = ShowSequence();
  auto inSequence = [&](const ProgramInfo& program) {
    return std::any_of(sequence.begin(), sequence.end(), [&](const SequencedPart& part) {
      return ascii::EqualIgnoringCase(part.fileName, program.fileName);
    });
  };
  for (const ProgramInfo& program : registry.all()) {
    if (inSequence(program)) continue;  // listed below, in the show's order
    std::snprintf(line, sizeof line, "%-12s %-10s %s\n", program.fileName.c_str(),
                  program.id.c_str(), program.about.c_str());
    text += line;
  }
  for (const SequencedPart& part : sequence) {
    const ProgramInfo* program = registry.FindByFileName(part.fileName);
    if (!program) {
      std::snprintf(line, sizeof line, "%-12s %-10s module %d  (not built)\n",
                    part.fileName.c_str(), "", part.module);
    } else {
      std::snprintf(line, sizeof line, "%-12s %-10s module %d  %-13s %s\n", part.fileName.c_str(),
                    program->id.c_str(), part.module, SyncText(*program).c_str(),
                    program->about.c_str());
    }
    text += line;
  }
  return text;
}

}  // namespace kalvero::host
