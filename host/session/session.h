#pragma once
#include <span>

#include "host/cli/options.h"
#include "platform/program.h"

namespace kalvero::host {

// One power-on of the virtual PC: runs the started program and returns the
// host's exit status.  `extraPrograms` come before the built-in ones
// (tests put stand-ins under the show's file names).
int RunSession(const Options& options, std::span<const ProgramInfo> extraPrograms = {});

}  // namespace kalvero::host
