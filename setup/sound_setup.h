#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/program.h"

namespace kalvero::setup {

// Exit codes the loader reads.
inline constexpr uint8_t kExitRunDemo = 0;
inline constexpr uint8_t kExitRunDemoLooping = 1;
inline constexpr uint8_t kExitRunDemoFromDriveC = 2;
inline constexpr uint8_t kExitRunDemoLoopingFromDriveC = 3;
inline constexpr uint8_t kExitLeft = 255;

inline constexpr std::string_view kUnitsMessage =
    " There are any problem with units. I need to write\r\n in this unit or in C:\\";
inline constexpr std::string_view kTouchedMessage = " Don`t touch my config files.";

// KALVERO.000: the sound setup menu over its picture.
std::unique_ptr<Program> MakeProgram();

}  // namespace kalvero::setup
