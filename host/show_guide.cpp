#include "host/show_guide.h"

#include <cstdio>

#include "platform/ascii.h"

namespace kalvero::host {

namespace {

const PartGuide* GuideOf(std::string_view file) {
  for (const PartGuide& part : kShowParts) {
    if (EqualsIgnoringAsciiCase(part.file, file)) return &part;
  }
  return nullptr;
}

}  // namespace

const ProgramInfo* FindShowPart(const ProgramRegistry& registry, std::string_view name) {
  const ProgramInfo* program = registry.FindByFileName(name);
  if (!program) program = registry.FindById(name);
  if (!program || !GuideOf(program->fileName)) return nullptr;
  return program;
}

std::string ProgramList(const ProgramRegistry& registry) {
  std::string text;
  char line[256];
  for (const ProgramInfo& program : registry.all()) {
    if (GuideOf(program.fileName)) continue;  // listed below, in show order
    std::snprintf(line, sizeof line, "%-12s %-10s\n", program.fileName.c_str(), program.id.c_str());
    text += line;
  }
  for (const PartGuide& part : kShowParts) {
    const ProgramInfo* program = registry.FindByFileName(part.file);
    std::snprintf(line, sizeof line, "%-12.*s %-10s module %d  %.*s; ends on %.*s\n",
                  static_cast<int>(part.file.size()), part.file.data(),
                  program ? program->id.c_str() : "(not built)", part.module,
                  static_cast<int>(part.what.size()), part.what.data(),
                  static_cast<int>(part.endsOn.size()), part.endsOn.data());
    text += line;
  }
  return text;
}

}  // namespace kalvero::host
