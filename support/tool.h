#pragma once
#include <functional>
#include <string_view>

// The build tools (generators, the show writer, the extractor) stop at their
// first fault: the code that finds it throws a standard exception, and the
// tool's main runs its work in RunTool, which prints "<tool>: <what>" on
// standard error and returns exit status 1.
namespace kalvero::tool {

// 0 when `work` returns, 1 (after the message) when it throws.
int RunTool(std::string_view name, const std::function<void()>& work);

// "usage: <line>" on standard error; returns exit status 2.
int Usage(std::string_view line);

}  // namespace kalvero::tool
