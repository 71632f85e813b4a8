#pragma once
#include <string>
#include <string_view>

#include "platform/program.h"

namespace kalvero::host {

// The module the show plays under a part (1, 2, 3), from the sequence the
// loader hands the player; 0 for a program the sequence does not start.
int ModuleOfPart(std::string_view fileName);

// The effect part a name or id (KALVERO.005, emblem) names; nullptr when no
// effect part answers to it.
const ProgramInfo* FindShowPart(const ProgramRegistry& registry, std::string_view name);

// "sync byte 4", "sync bytes 3, 5": what ends an effect part's scenes.
std::string SyncText(const ProgramInfo& program);

// The --list text: the programs of the build, the show's parts in their
// order with their module and the sync bytes they wait for.
std::string ProgramList(const ProgramRegistry& registry);

}  // namespace kalvero::host
