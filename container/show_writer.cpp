#include "container/show_writer.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "container/blob_checks.h"
#include "container/layout.h"
#include "container/stand_ins.h"
#include "loader/option_file.h"
#include "platform/program.h"
#include "support/ascii.h"

namespace kalvero::container {
namespace {

constexpr std::string_view kContainerFile = "KALVERO.EXE";

// The modules the show's order starts are the container's, in its order.
constexpr bool ShowOrderStartsTheContainersModules() {
  auto step = loader::kShowOrder.begin();
  for (const BlobEntry& entry : kContainerLayout) {
    if (entry.format != BlobFormat::kModule) continue;
    while (step != loader::kShowOrder.end() && step->moduleOffset == 0) ++step;
    if (step == loader::kShowOrder.end() || step->moduleOffset != entry.offset) return false;
    ++step;
  }
  while (step != loader::kShowOrder.end() && step->moduleOffset == 0) ++step;
  return step == loader::kShowOrder.end();
}
static_assert(ShowOrderStartsTheContainersModules());

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Through a temporary, so an interrupted build never leaves half a file.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  // The temporary lies beside its target, so the rename does not have to cross file systems.
  const std::filesystem::path partial = path.string() + ".part";
  {
    // The inner scope closes the stream before the file is renamed.
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + partial.string());
  }
  std::filesystem::rename(partial, path);
}

}  // namespace

ShowInputs ReadShowInputs(const std::filesystem::path& listFile) {
  std::ifstream in(listFile);
  if (!in) throw std::runtime_error("cannot open " + listFile.string());
  ShowInputs inputs;
  std::string line;
  // Blank lines are counted too, so the number in the message matches the line in the file.
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.empty()) continue;
    std::istringstream fields(line);
    std::string kind, name, rest;
    fields >> kind >> name;
    // The name ends at white space, but the last field takes the rest of the line, so a path may
    // contain spaces. A missing field leaves its string empty and ends in the error below.
    std::getline(fields >> std::ws, rest);
    if (kind == "blob" && !name.empty() && !rest.empty()) {
      // A later line for the same blob replaces the earlier one. Repeated programs are all kept
      // here, and the last one wins in ShowProgramFiles.
      inputs.blobFiles[name] = rest;
    } else if (kind == "program" && !name.empty() && !rest.empty()) {
      inputs.programs.push_back({name, rest});
    } else {
      throw std::runtime_error(listFile.string() + ":" + std::to_string(number) +
                               ": cannot read \"" + line + "\"");
    }
  }
  return inputs;
}

std::vector<ProgramFileEntry> ShowProgramFiles(const std::vector<ProgramFileEntry>& registered) {
  auto registeredAs = [&](std::string_view fileName) {
    return std::count_if(registered.begin(), registered.end(), [&](const ProgramFileEntry& p) {
      return ascii::EqualIgnoringCase(p.fileName, fileName);
    });
  };
  for (const ProgramFileEntry& program : registered) {
    if (registeredAs(program.fileName) > 1) {
      throw std::runtime_error("more than one program is registered as " + program.fileName);
    }
  }
  if (registeredAs(kContainerFile) == 0) {
    throw std::runtime_error("no program is registered as " + std::string(kContainerFile) +
                             ", the loader the container starts with");
  }
  for (const loader::ShowStep& step : loader::kShowOrder) {
    if (registeredAs(step.fileName) == 0) {
      throw std::runtime_error(std::string(step.fileName) +
                               " is a part of the show's order, but no program is registered "
                               "as it");
    }
  }
  return registered;
}

std::string ProgramMessage(const ProgramFileEntry& program) {
  if (ascii::EqualIgnoringCase(program.fileName, kContainerFile)) {
    return "KALVERO by Quintavarelle needs the kalvero program, the PC it was made for: "
           "run  kalvero  in this directory to see the show.";
  }
  return program.fileName +
         " is a part of the KALVERO show and runs only inside the kalvero program.";
}

std::vector<uint8_t> BuildContainer(const std::map<std::string, std::vector<uint8_t>>& blobs,
                                    const std::string& loaderId) {
  std::vector<uint8_t> file;
  file.reserve(kContainerSize);
  for (const BlobEntry& entry : kContainerLayout) {
    std::vector<uint8_t> bytes;
    if (entry.format == BlobFormat::kLoaderImage) {
      bytes = MakeProgramFile(loaderId, ProgramMessage({std::string(kContainerFile), loaderId}),
                              kLoaderImageSize);
    } else if (auto it = blobs.find(std::string(entry.name)); it != blobs.end()) {
      bytes = it->second;
    } else {
      bytes = MakeStandIn(entry);
    }
    if (const std::string fault = CheckBlob(entry, bytes); !fault.empty()) {
      throw std::runtime_error("blob " + std::string(entry.name) + ": " + fault);
    }
    // Nothing pads the file, so each entry must start where the one before it ended: 5040 + 118010
    // = 123050 for module2. The sizes are already checked, so a mismatch means the layout table is
    // wrong, hence logic_error.
    if (file.size() != entry.offset) throw std::logic_error("container layout has a gap");
    file.insert(file.end(), bytes.begin(), bytes.end());
  }
  if (file.size() != kContainerSize) throw std::logic_error("container has the wrong size");
  for (const auto& blob : blobs) {
    const std::string& name = blob.first;
    const bool known = std::any_of(kContainerLayout.begin(), kContainerLayout.end(),
                                   [&](const BlobEntry& e) { return e.name == name; });
    if (!known) throw std::runtime_error("blob " + name + " has no place in the container");
  }
  return file;
}

void WriteShowDirectory(const std::filesystem::path& dir, const ShowInputs& inputs) {
  std::map<std::string, std::vector<uint8_t>> blobs;
  // Inputs are read and programs merged before the directory is created, so a missing blob file or
  // a wrong program name leaves the disk untouched.
  for (const auto& [name, path] : inputs.blobFiles) blobs[name] = ReadFile(path);
  const std::vector<ProgramFileEntry> programs = ShowProgramFiles(inputs.programs);

  std::filesystem::create_directories(dir);
  for (const ProgramFileEntry& program : programs) {
    if (ascii::EqualIgnoringCase(program.fileName, kContainerFile)) {
      // The container is first in the release list, so a bad blob throws before any file of the
      // show is written.
      WriteFile(dir / program.fileName, BuildContainer(blobs, program.id));
    } else {
      WriteFile(dir / program.fileName, MakeProgramFile(program.id, ProgramMessage(program)));
    }
  }
}

}  // namespace kalvero::container
