#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/player/module_player.h"
#include "platform/player/option_file.h"
#include "platform/program.h"

namespace kalvero {
class Machine;
}

namespace kalvero::player {

// KALVERO.DVT, started as "@" + the option file's path: reads the whole file,
// goes resident, plays each entry's module from the container file while it
// runs the entry's program, and returns 0 when the list is done.  Any other
// exit code means the show was not played, so a loop of starts ends.
class ResidentPlayer : public Program {
 public:
  static constexpr uint8_t kExitBadStart = 1;
  // A module could not be played: the list ends there (a part waiting for
  // the module's sync points would wait for ever).
  static constexpr uint8_t kExitModuleFailed = 2;
  // The list names programs, and none of them could be run.
  static constexpr uint8_t kExitNothingRan = 3;

  void Main(Machine& pc, std::string_view commandTail) override;
  uint16_t ImageParagraphs() const override { return 0x0400; }
};

std::unique_ptr<Program> MakeProgram();

// Reads the module at `offset` of a file through DOS, its length from its own
// header.  Null with error set when it cannot be read or decoded.
std::unique_ptr<ModulePlayer> LoadModule(Machine& pc, const PlayEntry::Module& where,
                                         const PlayerOptions& options, std::string& error);

}  // namespace kalvero::player
