// Reads blocks out of arbitrary container files as the parts do, through
// DOS, inside a program: a block that lies in the file arrives whole and
// exact and the program goes on; one that does not ends it with a run-time
// error, and nothing outside the destination changes.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/machine.h"
#include "runtime/screen/container_block.h"

namespace fs = std::filesystem;
using namespace kalvero;

namespace {
constexpr FarPtr kDestination{0x3000, 0};
constexpr FarPtr kBefore{0x2FFF, 0};  // the 16 bytes below the destination
// The 16 bytes just past `length` bytes from the destination (DOS moves
// them linearly).
FarPtr After(uint16_t length) {
  return {static_cast<uint16_t>(kDestination.seg + length / 16),
          static_cast<uint16_t>(length % 16)};
}
uint32_t g_offset = 0;
uint16_t g_length = 0;

class Reader : public Program {
 public:
  void Main(Machine& pc, std::string_view) override {
    runtime::ReadContainerBlock(pc, "KALVERO.EXE", g_offset, kDestination, g_length);
  }
};

const fs::path& Base() {
  static const fs::path base = [] {
    fs::path dir =
        fs::temp_directory_path() / ("kalvero-fuzz-container-" + std::to_string(::getpid()));
    fs::create_directories(dir / "show");
    fs::create_directories(dir / "c");
    return dir;
  }();
  return base;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 6) return 0;
  const std::vector<uint8_t> file(data + 6, data + size);
  // The offset reaches a little past the end, where reads must fail.
  const uint32_t raw = data[0] | data[1] << 8 | data[2] << 16 | uint32_t{data[3]} << 24;
  g_offset = raw % static_cast<uint32_t>(file.size() + 64);
  g_length = static_cast<uint16_t>(data[4] | data[5] << 8);
  FILE* out = std::fopen((Base() / "show" / "KALVERO.EXE").c_str(), "wb");
  if (!out) return 0;
  std::fwrite(file.data(), 1, file.size(), out);
  std::fclose(out);

  Machine pc;
  pc.dos().SetRoots(Base() / "show", Base() / "c");
  pc.dos().SetStdout([](std::string_view) {});
  static const ProgramInfo reader{"reader", "READER.EXE",
                                  [] { return std::unique_ptr<Program>(new Reader); }};
  pc.memory().Fill(kBefore, 0xA5, 0x10);
  pc.memory().Fill(After(g_length), 0xA5, 0x10);
  if (const uint16_t e = pc.dos().ExecProgram(reader, "")) {
    std::fprintf(stderr, "exec %u %s\n", e, pc.dos().lastExecFailure().c_str());
    __builtin_trap();
  }
  // Nothing to read is read whole wherever it is.
  const bool inside = g_length == 0 || uint64_t{g_offset} + g_length <= file.size();
  const uint8_t code = static_cast<uint8_t>(pc.dos().ReturnCode());
  if (inside != (code == 0)) __builtin_trap();
  if (inside) {
    for (uint16_t i = 0; i < g_length; ++i) {
      const FarPtr at{static_cast<uint16_t>(kDestination.seg + i / 16),
                      static_cast<uint16_t>(i % 16)};
      if (pc.memory().Read8(at) != file[g_offset + i]) __builtin_trap();
    }
  }
  for (uint16_t i = 0; i < 0x10; ++i) {
    if (pc.memory().Read8(kBefore + i) != 0xA5) __builtin_trap();
    if (pc.memory().Read8(After(g_length) + i) != 0xA5) __builtin_trap();
  }
  if (pc.dos().files().openCount() != 0) __builtin_trap();
  return 0;
}
