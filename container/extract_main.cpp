// kalvero --extract runs this tool (found beside it), so the player of the
// show does not carry the container's writers and the artwork with it.
#include <cstdio>
#include <string_view>

#include "container/extract.h"
#include "support/tool.h"

int main(int argc, char** argv) {
  if (argc != 5 || std::string_view(argv[1]) != "--show" || std::string_view(argv[3]) != "--out") {
    return kalvero::tool::Usage("kalvero-extract --show DIR --out DIR");
  }
  // Its messages come under the name the user typed: kalvero --extract.
  return kalvero::tool::RunTool("kalvero", [&] {
    for (const auto& file : kalvero::container::ExtractShow(argv[2], argv[4])) {
      std::printf("%s\n", file.c_str());
    }
  });
}
