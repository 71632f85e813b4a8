#include "host/cli/environment.h"

#include <gtest/gtest.h>

#include <map>

namespace kalvero::host {
namespace {

using Strings = std::vector<std::string>;

HostGetenv HostWith(std::map<std::string, std::string> variables) {
  // The map is captured by value, so the returned function stays usable after HostWith's parameter
  // is gone.
  return [variables](const std::string& name) -> std::optional<std::string> {
    auto it = variables.find(name);
    if (it == variables.end()) return std::nullopt;
    return it->second;
  };
}

TEST(EnvironmentTest, BothSoundCardsByDefault) {
  EXPECT_EQ(BuildEnvironment(HostWith({}), {}),
            (Strings{"ULTRASND=240,3,3,5,5", "BLASTER=A220 I7 D1 H5 T6"}));
}

TEST(EnvironmentTest, TheHostsOwnCardsTakeTheirPlace) {
  // PATH is set on the host too, yet does not reach the result.
  EXPECT_EQ(BuildEnvironment(HostWith({{"BLASTER", "A240 I5 D3 T4"}, {"PATH", "/usr/bin"}}), {}),
            (Strings{"ULTRASND=240,3,3,5,5", "BLASTER=A240 I5 D3 T4"}));
  // Set but empty is as good as unset.
  EXPECT_EQ(BuildEnvironment(HostWith({{"ULTRASND", ""}}), {})[0], "ULTRASND=240,3,3,5,5");
}

TEST(EnvironmentTest, SettingsReplaceAddAndRemoveInOrder) {
  // "ultrasnd" removes ULTRASND despite its case, the second TEMP overrides the first, and
  // removing NEVERSET changes nothing.
  auto env = BuildEnvironment(HostWith({{"ULTRASND", "220,1,1,7,7"}}), {{"ultrasnd", ""},
                                                                        {"TEMP", "C:\\"},
                                                                        {"BLASTER", "A220 I5"},
                                                                        {"TEMP", "D:\\"},
                                                                        {"NEVERSET", ""}});
  EXPECT_EQ(env, (Strings{"BLASTER=A220 I5", "TEMP=D:\\"}));
}

TEST(EnvironmentTest, SettingTextNeedsANameAndAnEqualsSign) {
  // Only the first equals sign splits, so the value keeps the second.
  auto set = ParseEnvSetting("A=B=C");
  ASSERT_TRUE(set);
  EXPECT_EQ(set->name, "A");
  EXPECT_EQ(set->value, "B=C");
  auto removal = ParseEnvSetting("BLASTER=");
  ASSERT_TRUE(removal);
  EXPECT_EQ(removal->value, "");
  EXPECT_FALSE(ParseEnvSetting("=B"));
  EXPECT_FALSE(ParseEnvSetting("BLASTER"));
}

}  // namespace
}  // namespace kalvero::host
