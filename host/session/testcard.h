#pragma once
#include <memory>

#include "platform/program.h"

namespace kalvero::host {

// A built-in program outside the show: the 256 colours as bars and a marker
// that moves one step a frame, until a key (or the seconds in its command tail).
std::unique_ptr<Program> MakeTestCard();

}  // namespace kalvero::host
