#pragma once
#include "host/options.h"

namespace kalvero::host {

// One power-on of the virtual PC: runs the started program and returns the
// host's exit status.
int RunSession(const Options& options);

}  // namespace kalvero::host
