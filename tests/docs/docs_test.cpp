// The docs name tests as `Suite.Test` (or `Suite.*`, a whole suite): each
// name must be a test of the suite, or a reader follows it to nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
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

// `Suite.Test` in backquotes, with ctest's "Prefix/" and "/param" parts
// allowed around it.  Both names hold a lower-case letter, which tells them
// from file names such as KALVERO.EXE.
std::vector<NamedTest> TestsNamedIn(const std::string& text, const std::string& file) {
  static const std::regex kName(R"(`(?:[A-Za-z0-9_]+/)?([A-Z][A-Za-z0-9_]*[a-z][A-Za-z0-9_]*)\.)"
                                R"(([A-Z][A-Za-z0-9_]*[a-z][A-Za-z0-9_]*|\*)(?:/[^`\s]*)?`)");
  std::vector<NamedTest> named;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kName);
       it != std::sregex_iterator(); ++it) {
    const auto line = 1 + std::count(text.begin(), text.begin() + it->position(), '\n');
    named.push_back({(*it)[1], (*it)[2], file + ":" + std::to_string(line)});
  }
  return named;
}

struct TestList {
  std::set<std::pair<std::string, std::string>> tests;
  std::set<std::string> suites;
};

// TEST, TEST_F, TEST_P and the typed kinds, across line breaks.
TestList TestsDefinedIn(const std::string& text) {
  static const std::regex kDefinition(
      R"(\b(?:TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\(\s*(\w+)\s*,\s*(\w+)\s*\))");
  TestList list;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kDefinition);
       it != std::sregex_iterator(); ++it) {
    list.tests.insert({(*it)[1], (*it)[2]});
    list.suites.insert((*it)[1]);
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
      "`KALVERO.EXE`, `support/ascii.h`, `Machine::Spin`, `scripts/test.sh`, Plain.Words.";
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
