#pragma once
#include <cstdint>
#include <string_view>

namespace kalvero::host {

// The UTF-8 text of a code page 437 character as the VGA's font draws it
// (character 0 is a blank).
std::string_view Cp437ToUtf8(uint8_t character);

}  // namespace kalvero::host
