#pragma once
#include <SDL.h>

#include <optional>

#include "host/window/pc_keys.h"

namespace kalvero::host {

// The PC key at the same place on the keyboard as an SDL scancode.
std::optional<PcKey> PcKeyOf(SDL_Scancode scancode);

}  // namespace kalvero::host
