#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kalvero::host {

// One --env NAME=VALUE; an empty value removes the variable.
struct EnvSetting {
  std::string name;
  std::string value;
};

// Splits "NAME=VALUE"; nullopt when there is no '=' or no name.
std::optional<EnvSetting> ParseEnvSetting(std::string_view text);

using HostGetenv = std::function<std::optional<std::string>(const std::string& name)>;

// The virtual PC's master environment: both sound cards by default, the host's
// own ULTRASND and BLASTER in their place when set, then the --env settings in
// order.  DOS keeps variable names in upper case.
std::vector<std::string> BuildEnvironment(const HostGetenv& hostGetenv,
                                          const std::vector<EnvSetting>& settings);

}  // namespace kalvero::host
