#pragma once
#include <string_view>

namespace kalvero::host {

// The release ("0.1.0") and the commit the program was built from ("2f0d760f782b",
// with ", modified" when the tree had changes; "unknown" outside a git checkout).
std::string_view BuildVersion();
std::string_view BuildCommit();

}  // namespace kalvero::host
