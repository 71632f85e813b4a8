#include "support/ascii.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvero::ascii {
namespace {

TEST(Ascii, OnlyTheTwentySixLettersHaveACase) {
  // The neighbours of A-Z and a-z ("@[`{"), digits, and bytes above 7Fh
  // (a Latin-1 e acute, a UTF-8 lead byte) keep their value.
  const std::string mixed = "@AZ[`az{09\xE9\xC3";
  EXPECT_EQ(Upper(mixed), "@AZ[`AZ{09\xE9\xC3");
  EXPECT_EQ(Lower(mixed), "@az[`az{09\xE9\xC3");
  EXPECT_EQ(Upper('q'), 'Q');
  EXPECT_EQ(Lower('Q'), 'q');
}

TEST(Ascii, EqualIgnoringCase) {
  struct Case {
    const char* a;
    const char* b;
    bool equal;
  };
  const Case cases[] = {
      {"kalvero.004", "KALVERO.004", true},
      {"Silence", "sILENCE", true},
      {"", "", true},
      {"GUS", "GUS ", false},
      {"GUS", "GU", false},
      {"@", "`", false},
      {"[", "{", false},
      {"\xE9", "\xC9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EqualIgnoringCase(c.a, c.b), c.equal) << '"' << c.a << "\" \"" << c.b << '"';
    EXPECT_EQ(EqualIgnoringCase(c.b, c.a), c.equal) << '"' << c.b << "\" \"" << c.a << '"';
  }
}

}  // namespace
}  // namespace kalvero::ascii
