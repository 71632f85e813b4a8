#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "host/study/study_panel.h"
#include "platform/clock.h"

namespace kalvero {
class Machine;
}

namespace kalvero::host {

struct StudyDumpRequest {
  VirtualTime time = 0;
  std::filesystem::path dir;
};

// Writes panel.json, plane0.png .. plane3.png, memory.png and palette.png of
// the machine as it is now into `dir`.  False with `error` set on failure.
bool WriteStudyDump(Machine& pc, const StudyPanel& panel, const std::filesystem::path& dir,
                    std::string* error);

// The --study-dump requests of a run, each taken at the first frame start at
// or after its time (counted from `origin`): the moment the study view shows.
class StudyDumps {
 public:
  StudyDumps(const std::vector<StudyDumpRequest>& requests, Machine& pc, const StudyProbe& probe,
             VirtualTime origin);
  // False when a dump could not be written or the run ended before its time
  // (said on standard error).
  bool Finish(const Machine& pc) const;

 private:
  std::vector<StudyDumpRequest> requests_;
  std::vector<bool> taken_;
  bool ok_ = true;
};

}  // namespace kalvero::host
