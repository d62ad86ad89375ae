/*
 * Tests PathScope, which resolves relative paths under a documents base or an app-data base and
 * decides whether an absolute path may be revealed, along with parse_base_dir. Resolution
 * collapses separators and dot components and refuses parent steps, absolute paths, NUL bytes and
 * invalid UTF-8, naming the reason in its error. Revealing is allowed only for items below a
 * folder named exactly Vellumar directly under one of the two bases.
 */
#include "services/path_scope.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vellumar {
namespace {

namespace fs = std::filesystem;

const fs::path kDocuments = "/home/ada/Documents";
const fs::path kAppData = "/home/ada/.local/share/app.vellumar";

class PathScopeTest : public ::testing::Test {
 protected:
  // Every TEST_F case shares this scope, whose bases carry no trailing separators.
  const PathScope scope_{kDocuments, kAppData};
};

struct GoodPath {
  std::string relative;
  BaseDir base;
  fs::path expected;
};

TEST_F(PathScopeTest, ResolvesPathsUnderTheirBase) {
  // An empty path or a lone dot names the base itself. Repeated separators and dot components
  // collapse, while names that merely contain dots, and a backslash, stay ordinary characters.
  const GoodPath cases[] = {
      {"Vellumar/Spaces", BaseDir::Document, kDocuments / "Vellumar/Spaces"},
      {"Vellumar/Spaces/Welcome 🎉.json", BaseDir::Document,
       kDocuments / "Vellumar/Spaces/Welcome 🎉.json"},
      {"", BaseDir::Document, kDocuments},
      {".", BaseDir::Document, kDocuments},
      {"a//b/./c/", BaseDir::Document, kDocuments / "a/b/c"},
      {"..a/b../...", BaseDir::Document, kDocuments / "..a/b../..."},
      {"back\\slash", BaseDir::Document, kDocuments / "back\\slash"},
      {"settings.json", BaseDir::AppData, kAppData / "settings.json"},
      {"", BaseDir::AppData, kAppData},
  };
  for (const auto& [relative, base, expected] : cases) {
    const auto resolved = scope_.resolve(relative, base);
    ASSERT_TRUE(resolved.has_value()) << relative << ": " << resolved.error();
    EXPECT_EQ(*resolved, expected) << relative;
  }
}

struct BadPath {
  std::string relative;
  std::string reason;
};

TEST_F(PathScopeTest, RefusesPathsThatLeaveTheBaseOrCannotBeNamed) {
  // A .. component is refused even where the result would stay inside the base, as in a/../b. The
  // last three strings are byte sequences that are not valid UTF-8.
  const BadPath cases[] = {
      {"..", "parent"},
      {"../Documents2/x", "parent"},
      {"a/../b", "parent"},
      {"Vellumar/..", "parent"},
      {"/etc/passwd", "absolute"},
      {"/", "absolute"},
      {std::string("a\0b", 3), "NUL"},
      {"caf\xe9", "UTF-8"},
      {"\xc0\xaf", "UTF-8"},
      {"\xed\xa0\x80", "UTF-8"},
  };
  // Each refusal must hold under both bases, and its error must contain the reason word.
  for (const auto base : {BaseDir::Document, BaseDir::AppData}) {
    for (const auto& [relative, reason] : cases) {
      const auto resolved = scope_.resolve(relative, base);
      ASSERT_FALSE(resolved.has_value()) << relative << " gave " << *resolved;
      EXPECT_NE(resolved.error().find(reason), std::string::npos) << resolved.error();
    }
  }
}

struct RevealCase {
  std::string absolute;
  bool allowed;
};

TEST_F(PathScopeTest, RevealsOnlyItemsInsideAVellumarFolder) {
  const std::string documents = kDocuments.string();
  const std::string app_data = kAppData.string();
  // The Vellumar folder itself is refused, even with a trailing slash or dot. The folder name must
  // match in full and in case, and paths using .. are refused. The NUL case passes 13 as the
  // length so that the string keeps the NUL and the b after it: eleven characters before the NUL,
  // the NUL, then b.
  const RevealCase cases[] = {
      {documents + "/Vellumar/Exports/Notes.md", true},
      {documents + "/Vellumar/Spaces", true},
      {documents + "//Vellumar/./Exports/Notes.md", true},
      {app_data + "/Vellumar/settings.json", true},
      {documents + "/Vellumar", false},
      {documents + "/Vellumar/", false},
      {documents + "/Vellumar/.", false},
      {documents + "/Vellumarx/Notes.md", false},
      {documents + "/vellumar/Notes.md", false},
      {documents + "/Notes.md", false},
      {documents + "/Vellumar/../Notes.md", false},
      {documents + "/Vellumar/Exports/../../../.bashrc", false},
      {app_data + "/settings.json", false},
      {"/etc/passwd", false},
      {"/Vellumar/Notes.md", false},
      {"Vellumar/Exports/Notes.md", false},
      {"", false},
      {documents + "/Vellumar/a\xff", false},
      {documents + std::string("/Vellumar/a\0b", 13), false},
  };
  for (const auto& [absolute, allowed] : cases) {
    const auto checked = scope_.check_revealable(absolute);
    EXPECT_EQ(checked.has_value(), allowed)
        << absolute << ": " << (checked ? checked->string() : checked.error());
  }
}

// The accepted path comes back with doubled separators and dot components removed.
TEST_F(PathScopeTest, RevealableItemIsGivenInNormalForm) {
  const auto checked =
      scope_.check_revealable(kDocuments.string() + "//Vellumar/./Exports//Notes.md");
  ASSERT_TRUE(checked.has_value()) << checked.error();
  EXPECT_EQ(*checked, kDocuments / "Vellumar/Exports/Notes.md");
}

// Trailing separators on the bases are dropped, so directory() equals the bare paths and reveal
// checks match as with the fixture's scope.
TEST(PathScope, TrailingSeparatorsOfTheBasesDoNotMatter) {
  const PathScope scope("/home/ada/Documents/", "/home/ada/.local/share/app.vellumar//");
  EXPECT_EQ(scope.directory(BaseDir::Document), kDocuments);
  EXPECT_EQ(scope.directory(BaseDir::AppData), kAppData);
  EXPECT_TRUE(scope.check_revealable("/home/ada/Documents/Vellumar/x.md").has_value());
}

TEST(ParseBaseDir, ReadsTheTwoBaseNames) {
  EXPECT_EQ(parse_base_dir("Document"), BaseDir::Document);
  EXPECT_EQ(parse_base_dir("AppData"), BaseDir::AppData);
}

TEST(ParseBaseDir, NamesAnUnknownValueInItsError) {
  // Names are matched exactly in case and spelling, and the error quotes the rejected value, even
  // an empty one.
  for (const std::string name : {"document", "Documents", "Home", ""}) {
    const auto parsed = parse_base_dir(name);
    ASSERT_FALSE(parsed.has_value()) << name;
    EXPECT_NE(parsed.error().find("'" + name + "'"), std::string::npos) << parsed.error();
  }
}

}  // namespace
}  // namespace vellumar
