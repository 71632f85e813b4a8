#pragma once
#include "platform/program.h"

namespace kalvero {

// Every program of the show (generated from the build's program list).
void RegisterShowPrograms(ProgramRegistry& registry);

}  // namespace kalvero
