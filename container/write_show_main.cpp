// Build step: writes the show directory (KALVERO.EXE with its blobs, and the
// program files) from the inputs list CMake made.
#include <string_view>

#include "container/show_writer.h"
#include "support/tool.h"

int main(int argc, char** argv) {
  if (argc != 5 || std::string_view(argv[1]) != "--inputs" ||
      std::string_view(argv[3]) != "--show") {
    return kalvero::tool::Usage("kalvero_show_writer --inputs LIST --show DIR");
  }
  return kalvero::tool::RunTool("kalvero_show_writer", [&] {
    using namespace kalvero::container;
    WriteShowDirectory(argv[4], ReadShowInputs(argv[2]));
  });
}
