#include "host/study/study_dump.h"

#include "host/study/study_memory.h"
#include "host/text/time_text.h"
#include "platform/machine.h"
#include "support/png_file.h"
#include "support/report.h"
#include "support/whole_file.h"

namespace kalvero::host {

namespace {

constexpr int kPaletteSwatch = 16;

bool WritePng(const Frame& picture, const std::filesystem::path& path, std::string* error) {
  return png::WritePngFile(path, picture.width, picture.height, png::Colour::kRgb, picture.ToRgb(),
                           error);
}

}  // namespace

bool WriteStudyDump(Machine& pc, const StudyPanel& panel, const std::filesystem::path& dir,
                    std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec)) {
    *error = "cannot make the directory " + dir.string();
    return false;
  }
  if (!files::WriteWholeFile(dir / "panel.json", PanelJson(panel), error)) return false;
  const Vga& vga = pc.vga();
  for (int p = 0; p < 4; ++p) {
    if (!WritePng(PlanePicture(vga, p), dir / ("plane" + std::to_string(p) + ".png"), error))
      return false;
  }
  return WritePng(MemoryPicture(vga), dir / "memory.png", error) &&
         WritePng(PalettePicture(panel.dac, kPaletteSwatch), dir / "palette.png", error);
}

StudyDumps::StudyDumps(const std::vector<StudyDumpRequest>& requests, Machine& pc,
                       const StudyProbe& probe, VirtualTime origin)
    : requests_(requests), taken_(requests.size()) {
  for (auto& request : requests_) request.time += origin;
  if (requests_.empty()) return;
  pc.AddFrameListener([this, &pc, &probe](const Frame& frame) {
    for (size_t i = 0; i < requests_.size(); ++i) {
      if (taken_[i] || frame.time < requests_[i].time) continue;
      taken_[i] = true;
      std::string error;
      if (!WriteStudyDump(pc, probe.Read(pc), requests_[i].dir, &error)) {
        Report(error);
        ok_ = false;
      }
    }
  });
}

bool StudyDumps::Finish(const Machine& pc) const {
  bool ok = ok_;
  for (size_t i = 0; i < requests_.size(); ++i) {
    if (taken_[i]) continue;
    Report("no study dump at " + SecondsText(requests_[i].time) + " s: the run ended at " +
           SecondsText(pc.Now() / kMillisecond * kMillisecond) + " s");
    ok = false;
  }
  return ok;
}

}  // namespace kalvero::host
