#include "host/window/typematic.h"

#include <gtest/gtest.h>

namespace kalvero::host {
namespace {

constexpr PcKey kDown{0x50, true};
constexpr PcKey kEnter{0x1C, false};

TEST(TypematicTest, RepeatsAfterTheDelayAtTheRate) {
  Typematic t;
  t.Press(kDown, 0);
  EXPECT_FALSE(t.Due(Typematic::kDelay - 1));
  EXPECT_EQ(t.Due(Typematic::kDelay), kDown);
  EXPECT_FALSE(t.Due(Typematic::kDelay + 1));
  EXPECT_EQ(t.Due(Typematic::kDelay + Typematic::kInterval), kDown);
  // Ten repeats a second or so, as the PC's keyboard does by default.
  int repeats = 0;
  for (VirtualTime now = kSecond; now < 2 * kSecond; now += kMillisecond)
    repeats += t.Due(now).has_value();
  EXPECT_EQ(repeats, 11);
  t.Release(kDown);
  EXPECT_FALSE(t.Due(10 * kSecond));
}

TEST(TypematicTest, OnlyTheLastKeyPressedRepeats) {
  Typematic t;
  t.Press(kDown, 0);
  t.Press(kEnter, 100 * kMillisecond);
  EXPECT_EQ(t.Due(600 * kMillisecond), kEnter);
  // Letting go of the older key changes nothing.
  t.Release(kDown);
  EXPECT_EQ(t.Due(kSecond), kEnter);
}

TEST(TypematicTest, AStalledHostGetsOneRepeatNotABurst) {
  Typematic t;
  t.Press(kDown, 0);
  EXPECT_EQ(t.Due(5 * kSecond), kDown);
  EXPECT_FALSE(t.Due(5 * kSecond));
}

}  // namespace
}  // namespace kalvero::host
