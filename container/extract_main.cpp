// kalvero --extract runs this tool (found beside it), so the player of the
// show does not carry the container's writers and the artwork with it.
#include <cstdio>
#include <exception>
#include <string_view>

#include "container/extract.h"

int main(int argc, char** argv) {
  if (argc != 5 || std::string_view(argv[1]) != "--show" || std::string_view(argv[3]) != "--out") {
    std::fputs("usage: kalvero-extract --show DIR --out DIR\n", stderr);
    return 2;
  }
  try {
    for (const auto& file : kalvero::container::ExtractShow(argv[2], argv[4])) {
      std::printf("%s\n", file.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kalvero: %s\n", e.what());
    return 1;
  }
  return 0;
}
