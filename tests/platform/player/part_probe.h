/*
 * Lets test programs reach the resident player as a separate DOS program would: Detect finds its
 * block and entry through an interrupt, Control calls that entry, and Ticks reads the counter in
 * the block. ShowDirectory supplies the machine, the two directories and the program registry. A
 * fixture that overrides SetUp has to call this one first.
 */
#pragma once
// What an effect part does with the player, and a show directory to run it in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "platform/player/shared_block.h"
#include "platform/program.h"
#include "tests/support/temp_dir.h"

namespace kalvero::player::testing {

struct Found {
  bool present = false;
  FarPtr block;
  FarPtr entry;
};

inline Found Detect(Machine& pc) {
  Registers r;
  r.ax = handshake::kRequestAx;
  r.bx = handshake::kRequestBx;
  r.cx = handshake::kRequestCx;
  pc.Int(0x2F, r);
  Found found;
  // All three registers must hold the answer. The block's address then lies in the 4 bytes just
  // below es:di, and the entry's address inside the block.
  found.present = r.ax == 0x0000 && r.bx == 0x3F17 && r.cx == 0x1343;
  if (found.present) {
    found.block = pc.memory().ReadFarPtr({r.es, static_cast<uint16_t>(r.di - 4)});
    found.entry = pc.memory().ReadFarPtr(found.block + block::kControlEntry);
  }
  return found;
}

// The code travels as an argument word of the far call, not in a register.
inline void Control(Machine& pc, FarPtr entry, uint16_t code) {
  Registers r;
  uint16_t args[] = {code};
  pc.FarCall(entry, r, args);
}

inline int32_t Ticks(Machine& pc, FarPtr blockAddress) {
  // No tick can change the counter during the read. Interrupts are on afterwards, whatever they
  // were before.
  pc.Cli();
  auto ticks = static_cast<int32_t>(pc.memory().Read32(blockAddress + block::kTickCounter));
  pc.Sti();
  return ticks;
}

// A temporary show directory and drive C with programs of the test's own.
class ShowDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "show");
    std::filesystem::create_directories(dir_ / "c");
    pc_.dos().SetRoots(dir_ / "show", dir_ / "c");
    pc_.dos().SetPrograms(&registry_);
    pc_.dos().SetStdout([this](std::string_view text) { stdout_ += text; });
  }

  void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void WriteFile(const std::filesystem::path& path, const std::string& text) {
    WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
  }
  // Registers a program and puts its file in the show directory.
  void AddProgram(const std::string& id, const std::string& file, ProgramFactory make) {
    registry_.Add({id, file, make});
    WriteFile(dir_ / "show" / file, MakeProgramFile(id, id));
  }

  kalvero::testing::TempDir dir_{"kalvero-player"};
  // The machine's DOS is given this registry's address, so it is declared before pc_ and outlives
  // it.
  ProgramRegistry registry_;
  Machine pc_;
  std::string stdout_;
};

}  // namespace kalvero::player::testing
