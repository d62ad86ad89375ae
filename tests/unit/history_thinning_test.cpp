/*
 * Checks versions_kept against a table of version ages counted back from a fixed now, oldest
 * first. Each case turns its ages into times and expects one kept flag per time. The cases cover
 * an empty list, the last hour, two versions sharing an older slot, future times, the daily-slot
 * limit and the keep-newest flag.
 */
#include "services/history_thinning.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vellumar {
namespace {

constexpr std::int64_t kNow = 20'000 * kDayMs + 12 * kHourMs;

struct Case {
  std::string what;
  std::vector<std::int64_t> ages;  // oldest first
  bool keep_newest;
  std::vector<bool> kept;
};

TEST(HistoryThinningTest, KeepsByAge) {
  constexpr std::int64_t m = kMinuteMs;
  const Case cases[] = {
      {"none", {}, false, {}},
      {"the last hour", {kHourMs, 30 * m, 0}, false, {true, true, true}},
      {"a ten-minute slot", {kHourMs + 5 * m, kHourMs + 1}, false, {false, true}},
      {"a day", {kDayMs + 5 * m, kDayMs + 1}, false, {false, true}},
      {"the future", {-kDayMs, -2 * kDayMs}, false, {true, true}},
      {"past 90 days", {kDailySlotsMs + 1, kDailySlotsMs}, false, {false, true}},
      {"a deleted space's last text", {kDailySlotsMs + 2, kDailySlotsMs + 1}, true, {false, true}},
  };
  for (const auto& c : cases) {
    std::vector<std::int64_t> times;
    // A negative age becomes a time after kNow.
    for (const auto age : c.ages) times.push_back(kNow - age);
    EXPECT_EQ(versions_kept(times, kNow, c.keep_newest), c.kept) << c.what;
  }
}

}  // namespace
}  // namespace vellumar
