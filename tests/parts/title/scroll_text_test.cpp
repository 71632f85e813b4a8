/*
 * The scroll text is a constant, so these tests check its length, its character set, the order of
 * its phrases and the blanks between them. Phrases are told apart by runs of two or more blanks; a
 * single blank belongs to the phrase.
 */
#include "parts/title/scroll_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kalvero::parts::title {
namespace {

TEST(ScrollText, Has415CharactersOfTheLargeFontsSetStartingWithTenBlanks) {
  EXPECT_EQ(kScrollText.size(), 415u);
  EXPECT_EQ(kScrollText.find_first_not_of(' '), 10u);
  for (char c : kScrollText) {
    EXPECT_TRUE((c >= 'A' && c <= 'Z') || c == ' ' || c == ':' || c == ']' || c == '.')
        << "character '" << c << "'";
  }
}

TEST(ScrollText, RunsFromThePlacingThroughTheTwoSentencesAndTheCreditsToARowOfDots) {
  const std::string text(kScrollText);
  const size_t placing = text.find("PLACE");
  const size_t wait = text.find("I WAIT YOU LIKE WHAT YOU ARE WATCHING");
  const size_t will = text.find("YOU WILL LIKE MORE WHAT YOU ARE GOING TO WATCH NOW");
  const size_t smiley = text.find(":]");
  const size_t code = text.find("CODE BY");
  const size_t graphics = text.find("GRAPHICS BY");
  const size_t music = text.find("MUSIC BY");
  const size_t player = text.find("PLAYER");
  ASSERT_NE(placing, std::string::npos);
  // A missing phrase in the middle gives npos, the largest value, and fails the comparison with
  // its successor. The last one has no successor, so it needs this check.
  ASSERT_NE(player, std::string::npos);
  EXPECT_LT(placing, wait);
  EXPECT_LT(wait, will);
  EXPECT_LT(will, smiley);
  EXPECT_LT(smiley, code);
  EXPECT_LT(code, graphics);
  EXPECT_LT(graphics, music);
  EXPECT_LT(music, player);
  // The smiley takes two characters and two more follow, so the dots begin at offset 4.
  EXPECT_EQ(text.find("..", smiley), smiley + 4) << "dots after the smiley";
  // A closing row of dots.
  EXPECT_EQ(text.find_last_not_of('.'), text.rfind(' '));
  // This difference is the number of dots at the end.
  EXPECT_GE(text.size() - 1 - text.find_last_not_of('.'), 10u);
}

TEST(ScrollText, SeparatesPhrasesByTwoTo29Blanks) {
  const std::string text(kScrollText);
  int phrases = 0;
  for (size_t at = text.find_first_not_of(' '); at < text.size();) {
    const size_t blank = text.find("  ", at);
    // The closing phrase has no double blank after it, which ends the loop without counting it.
    if (blank == std::string::npos) break;
    const size_t next = text.find_first_not_of(' ', blank);
    ASSERT_NE(next, std::string::npos);
    EXPECT_LE(next - blank, 29u) << "after \"" << text.substr(at, blank - at) << "\"";
    ++phrases;
    at = next;
  }
  EXPECT_GE(phrases, 9);
  // The two sentences stand as phrases of their own.
  for (const char* sentence : {"I WAIT YOU LIKE WHAT YOU ARE WATCHING",
                               "YOU WILL LIKE MORE WHAT YOU ARE GOING TO WATCH NOW"}) {
    const size_t at = text.find(sentence);
    EXPECT_EQ(text.substr(at - 2, 2), "  ");
    EXPECT_EQ(text.substr(at + std::string(sentence).size(), 2), "  ");
  }
}

}  // namespace
}  // namespace kalvero::parts::title
