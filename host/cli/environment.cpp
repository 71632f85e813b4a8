#include "host/cli/environment.h"

#include <algorithm>

#include "support/ascii.h"

namespace kalvero::host {

namespace {

constexpr std::string_view kDefaultUltrasnd = "240,3,3,5,5";
constexpr std::string_view kDefaultBlaster = "A220 I7 D1 H5 T6";

void Set(std::vector<std::pair<std::string, std::string>>& variables, const std::string& name,
         const std::string& value) {
  auto it = std::find_if(variables.begin(), variables.end(),
                         [&name](const auto& v) { return v.first == name; });
  if (value.empty()) {
    if (it != variables.end()) variables.erase(it);
  } else if (it != variables.end()) {
    it->second = value;
  } else {
    variables.emplace_back(name, value);
  }
}

}  // namespace

std::optional<EnvSetting> ParseEnvSetting(std::string_view text) {
  size_t equals = text.find('=');
  if (equals == std::string_view::npos || equals == 0) return std::nullopt;
  return EnvSetting{std::string(text.substr(0, equals)), std::string(text.substr(equals + 1))};
}

std::vector<std::string> BuildEnvironment(const HostGetenv& hostGetenv,
                                          const std::vector<EnvSetting>& settings) {
  std::vector<std::pair<std::string, std::string>> variables;
  for (auto [name, fallback] :
       {std::pair{"ULTRASND", kDefaultUltrasnd}, std::pair{"BLASTER", kDefaultBlaster}}) {
    auto own = hostGetenv(name);
    Set(variables, name, own && !own->empty() ? *own : std::string(fallback));
  }
  for (const auto& setting : settings) Set(variables, ascii::Upper(setting.name), setting.value);
  std::vector<std::string> environment;
  for (const auto& [name, value] : variables) environment.push_back(name + "=" + value);
  return environment;
}

}  // namespace kalvero::host
