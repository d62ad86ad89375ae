/*
 * Checks that a ScopedEnvironment sets the variables it is given for as long as it lives and
 * afterwards puts each one back as it was: unset, empty or holding a value. One variable goes
 * through a table of cases. Each case writes the earlier state, reads the variable inside the
 * scope and reads it again once the scope has closed.
 */
#include "support/scoped_environment.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace vellumar {
namespace {

constexpr const char* kName = "VELLUMAR_SCOPED_ENVIRONMENT_TEST";

std::optional<std::string> read_variable() {
  const char* value = std::getenv(kName);
  // getenv gives null for an unset variable, and that becomes nullopt, so "unset" and "set to
  // empty" stay two different states.
  return value ? std::optional<std::string>(value) : std::nullopt;
}

void write_variable(const std::optional<std::string>& value) {
  if (value) {
    setenv(kName, value->c_str(), 1);
  } else {
    unsetenv(kName);
  }
}

struct EnvironmentCase {
  std::string what;
  std::optional<std::string> before;
  ScopedEnvironment::Values values;
  std::string inside;
};

TEST(ScopedEnvironment, SetsItsValuesWhileItLivesThenGivesBackWhatWasThere) {
  // In the "given twice" cases the last value for a name wins inside the scope, yet afterwards the
  // variable is back to `before`, not "first".
  const EnvironmentCase cases[] = {
      {"unset before", std::nullopt, {{kName, "disable"}}, "disable"},
      {"set before", "user value", {{kName, "disable"}}, "disable"},
      {"empty before", "", {{kName, "disable"}}, "disable"},
      {"set to empty", "user value", {{kName, ""}}, ""},
      {"given twice", "user value", {{kName, "first"}, {kName, "second"}}, "second"},
      {"given twice, unset before", std::nullopt, {{kName, "first"}, {kName, "second"}}, "second"},
  };
  for (const auto& [what, before, values, inside] : cases) {
    write_variable(before);
    {
      const ScopedEnvironment scoped(values);
      EXPECT_EQ(read_variable(), inside) << what;
    }
    EXPECT_EQ(read_variable(), before) << what;
  }
  // Leaves the variable unset, so later tests in the same process do not see it.
  unsetenv(kName);
}

}  // namespace
}  // namespace vellumar
