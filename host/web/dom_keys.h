#pragma once
#include <optional>
#include <string_view>

#include "host/window/pc_keys.h"

namespace kalvero::host {

// The PC key at the place of a browser key, by KeyboardEvent.code (the key's
// position, not its letter: "KeyA", "ArrowUp", "NumpadEnter" ...).
std::optional<PcKey> PcKeyOfDomCode(std::string_view code);

}  // namespace kalvero::host
