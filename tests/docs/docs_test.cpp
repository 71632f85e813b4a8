// The docs name tests as `Suite.Test` (or `Suite.*`, a whole suite): each
// name must be a test of the suite, or a reader follows it to nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kalvero {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct NamedTest {
  std::string suite, test;  // test "*": the whole suite
  std::string where;        // file and line
};

bool IsIdentifierChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// A suite's or a test's name: a capital first, letters, digits and '_', and
// a lower-case letter somewhere, which tells it from a file name such as
// KALVERO.EXE.
bool IsTestName(std::string_view word) {
  return !word.empty() && std::isupper(static_cast<unsigned char>(word[0])) &&
         std::all_of(word.begin(), word.end(), IsIdentifierChar) &&
         std::any_of(word.begin(), word.end(),
                     [](char c) { return std::islower(static_cast<unsigned char>(c)); });
}

// `Suite.Test` in backquotes, with ctest's "Prefix/" before it and "/param"
// after it allowed.
std::vector<NamedTest> TestsNamedIn(std::string_view text, const std::string& file) {
  std::vector<NamedTest> named;
  for (size_t open = text.find('`'); open != std::string_view::npos;) {
    const size_t close = text.find('`', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view quoted = text.substr(open + 1, close - open - 1);
    std::vector<std::string_view> parts;
    for (size_t from = 0;;) {
      const size_t slash = quoted.find('/', from);
      parts.push_back(quoted.substr(from, slash - from));
      if (slash == std::string_view::npos) break;
      from = slash + 1;
    }
    const auto dotted = std::find_if(parts.begin(), parts.end(), [](std::string_view part) {
      return part.find('.') != std::string_view::npos;
    });
    if (dotted != parts.end() && dotted - parts.begin() <= 1 && parts.size() <= 3) {
      const size_t dot = dotted->find('.');
      const std::string_view suite = dotted->substr(0, dot), test = dotted->substr(dot + 1);
      if (IsTestName(suite) && (test == "*" || IsTestName(test))) {
        const auto line = 1 + std::count(text.begin(), text.begin() + open, '\n');
        named.push_back({std::string(suite), std::string(test), file + ":" + std::to_string(line)});
      }
    }
    open = text.find('`', close + 1);
  }
  return named;
}

struct TestList {
  std::set<std::pair<std::string, std::string>> tests;
  std::set<std::string> suites;
};

// TEST, TEST_F, TEST_P and the typed kinds: MACRO(Suite, Test), across line
// breaks.
TestList TestsDefinedIn(std::string_view text) {
  static const std::set<std::string_view> kMacros = {"TEST", "TEST_F", "TEST_P", "TYPED_TEST",
                                                     "TYPED_TEST_P"};
  TestList list;
  size_t at = 0;
  auto skipBlanks = [&] {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  };
  auto word = [&] {
    const size_t start = at;
    while (at < text.size() && IsIdentifierChar(text[at])) ++at;
    return text.substr(start, at - start);
  };
  auto take = [&](char c) {
    skipBlanks();
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
  };
  while (at < text.size()) {
    if (!IsIdentifierChar(text[at])) {
      ++at;
      continue;
    }
    if (!kMacros.count(word())) continue;
    if (!take('(')) continue;
    skipBlanks();
    const std::string_view suite = word();
    if (suite.empty() || !take(',')) continue;
    skipBlanks();
    const std::string_view test = word();
    if (test.empty() || !take(')')) continue;
    list.tests.insert({std::string(suite), std::string(test)});
    list.suites.insert(std::string(suite));
  }
  return list;
}

bool IsDefined(const TestList& list, const NamedTest& name) {
  return name.test == "*" ? list.suites.count(name.suite) > 0
                          : list.tests.count({name.suite, name.test}) > 0;
}

TEST(DocsTest, ReadsTestNamesAndDefinitionsAsWritten) {
  const std::string doc =
      "Tests: `Frames.EveryChangeShows`, `Blobs/StandInTest.IsValid/0`, `ClockStepsTest.*`,\n"
      "`KALVERO.EXE`, `support/ascii.h`, `Machine::Spin`, `scripts/test.sh`, Plain.Words,\n"
      "`a/b/Frames.Deep`, `Frames.EveryChangeShows --with-options`.";
  std::vector<std::string> found;
  for (const NamedTest& n : TestsNamedIn(doc, "doc")) found.push_back(n.suite + "." + n.test);
  EXPECT_EQ(found, (std::vector<std::string>{"Frames.EveryChangeShows", "StandInTest.IsValid",
                                             "ClockStepsTest.*"}));

  const TestList list = TestsDefinedIn(
      "TEST(Frames, EveryChangeShows) {}\nTEST_P(StandInTest,\n    IsValid) {}\n"
      "TEST_F(ClockStepsTest, One) {}\n// TESTS(Not, This)\n");
  for (const NamedTest& n : TestsNamedIn(doc, "doc")) EXPECT_TRUE(IsDefined(list, n)) << n.test;
  EXPECT_FALSE(IsDefined(list, {"Frames", "EveryChangeShow", ""}));
  EXPECT_FALSE(IsDefined(list, {"ClockSteps", "*", ""}));
  EXPECT_FALSE(IsDefined(list, {"StandInTest", "EveryChangeShows", ""}));
}

TEST(DocsTest, EveryTestTheDocsNameIsInTheSuite) {
  const fs::path source(KALVERO_SOURCE_DIR);
  TestList defined;
  for (const auto& entry : fs::recursive_directory_iterator(source / "tests")) {
    const std::string extension = entry.path().extension().string();
    if (extension != ".cpp" && extension != ".h") continue;
    const TestList list = TestsDefinedIn(ReadText(entry.path()));
    defined.tests.insert(list.tests.begin(), list.tests.end());
    defined.suites.insert(list.suites.begin(), list.suites.end());
  }
  ASSERT_GT(defined.tests.size(), 500u) << "the tests were not found under " << source;

  std::vector<fs::path> docs = {source / "README.md"};
  for (const auto& entry : fs::directory_iterator(source / "docs")) {
    if (entry.path().extension() == ".md") docs.push_back(entry.path());
  }
  size_t named = 0;
  for (const fs::path& doc : docs) {
    const std::string file = fs::relative(doc, source).string();
    for (const NamedTest& name : TestsNamedIn(ReadText(doc), file)) {
      ++named;
      EXPECT_TRUE(IsDefined(defined, name))
          << name.where << " names " << name.suite << "." << name.test << ", which is no test";
    }
  }
  EXPECT_GT(named, 100u) << "the docs name tests in decisions.md and elsewhere";
}

}  // namespace
}  // namespace kalvero
