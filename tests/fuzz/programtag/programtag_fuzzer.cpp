// Reads program tags in arbitrary file heads: an id found is a plain name
// whose tag is there, within the window, ended by a NUL; and a program file
// made for an id carries it back.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/program.h"

using namespace kalvero;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> head(data, data + size);
  const std::optional<std::string> id = FindProgramTag(head);
  if (!id) return 0;
  if (id->empty()) __builtin_trap();
  for (char c : *id) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') __builtin_trap();
  }
  std::string tag(kProgramTag);
  tag += *id;
  tag.push_back('\0');
  const size_t window = std::min(size, kProgramTagWindow);
  const auto found = std::search(head.begin(), head.begin() + static_cast<std::ptrdiff_t>(window),
                                 tag.begin(), tag.end());
  if (found == head.begin() + static_cast<std::ptrdiff_t>(window)) __builtin_trap();
  const std::vector<uint8_t> made = MakeProgramFile(*id, "needs the KALVERO virtual PC");
  if (FindProgramTag(made) != id) __builtin_trap();
  return 0;
}
