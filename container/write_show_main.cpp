// Build step: writes the show directory (KALVERO.EXE with its blobs, and the
// program files) from the inputs list CMake made.
#include <cstdio>
#include <exception>
#include <string_view>

#include "container/show_writer.h"

int main(int argc, char** argv) {
  if (argc != 5 || std::string_view(argv[1]) != "--inputs" || std::string_view(argv[3]) != "--show") {
    std::fputs("usage: kalvero_show_writer --inputs LIST --show DIR\n", stderr);
    return 2;
  }
  try {
    using namespace kalvero::container;
    WriteShowDirectory(argv[4], ReadShowInputs(argv[2]));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kalvero_show_writer: %s\n", e.what());
    return 1;
  }
  return 0;
}
