#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kalvero {

class Machine;

// A DOS program of the show, written against the virtual PC.  One object per
// run: its members are the program's static state.
class Program {
 public:
  virtual ~Program() = default;
  // The program's body; returning is a normal end with exit code 0.
  // Dos::Halt and Dos::RunError end it from anywhere.
  virtual void Main(Machine& pc, std::string_view commandTail) = 0;
  // Paragraphs of conventional memory DOS gives the program's image, stack
  // and data (its heap comes from DOS allocations).
  virtual uint16_t ImageParagraphs() const { return 0x1000; }
};

using ProgramFactory = std::unique_ptr<Program> (*)();

enum class ProgramKind : uint8_t {
  kProgram,
  kEffectPart,  // finds the resident player and follows its sync bytes
};

struct ProgramInfo {
  ProgramInfo() = default;
  ProgramInfo(std::string id_, std::string fileName_, ProgramFactory make_,
              ProgramKind kind_ = ProgramKind::kProgram, std::vector<uint8_t> syncBytes_ = {},
              std::string about_ = {}, bool setsNoMode_ = false)
      : id(std::move(id_)),
        fileName(std::move(fileName_)),
        make(make_),
        kind(kind_),
        syncBytes(std::move(syncBytes_)),
        about(std::move(about_)),
        setsNoMode(setsNoMode_) {}

  std::string id;        // the name in the program file's tag ("plasma")
  std::string fileName;  // the file of the show directory ("KALVERO.004")
  ProgramFactory make = nullptr;
  ProgramKind kind = ProgramKind::kProgram;
  std::vector<uint8_t> syncBytes;  // an effect part's: the bytes whose values end its scenes
  std::string about;               // what it shows, in a few words
  // Draws on the 256-colour screen the part before it leaves: started alone,
  // it is given mode 13h set through the BIOS.
  bool setsNoMode = false;
};

class ProgramRegistry {
 public:
  void Add(ProgramInfo info) { programs_.push_back(std::move(info)); }
  const ProgramInfo* FindById(std::string_view id) const;
  // Case-insensitive.
  const ProgramInfo* FindByFileName(std::string_view fileName) const;
  // By file name or id, as the command line names programs.
  const ProgramInfo* Find(std::string_view name) const {
    const ProgramInfo* program = FindByFileName(name);
    return program ? program : FindById(name);
  }
  const std::vector<ProgramInfo>& all() const { return programs_; }

 private:
  std::vector<ProgramInfo> programs_;
};

// Program files carry "KALVERO-PROGRAM:<id>" and a NUL somewhere in their first
// kProgramTagWindow bytes; DOS exec runs the built-in program of that id.
inline constexpr std::string_view kProgramTag = "KALVERO-PROGRAM:";
inline constexpr size_t kProgramTagWindow = 4096;
std::optional<std::string> FindProgramTag(std::span<const uint8_t> head);
// A small DOS executable that prints `message` on real DOS and carries the tag,
// padded with zeros to `size` bytes (0 = no padding).
std::vector<uint8_t> MakeProgramFile(std::string_view id, std::string_view message,
                                     size_t size = 0);

}  // namespace kalvero
