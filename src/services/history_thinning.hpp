#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace vellumar {

// How long the history keeps what: every version of the last hour, then the newest of each ten
// minutes (of the clock, counted from 1970 UTC) for a day, the newest of each day for 90 days and
// nothing older; deleted spaces for 30 days after their deletion.
inline constexpr std::int64_t kMinuteMs = 60'000;
inline constexpr std::int64_t kHourMs = 60 * kMinuteMs;
inline constexpr std::int64_t kDayMs = 24 * kHourMs;
inline constexpr std::int64_t kKeepEveryVersionMs = kHourMs;
inline constexpr std::int64_t kTenMinuteSlotsMs = kDayMs;
inline constexpr std::int64_t kDailySlotsMs = 90 * kDayMs;
inline constexpr std::int64_t kKeepDeletedMs = 30 * kDayMs;

// Which versions of one space to keep at `now_ms`, given their times oldest first. With
// `keep_newest` the newest is kept whatever its age (a deleted space's last text).
std::vector<bool> versions_kept(std::span<const std::int64_t> saved_at_ms, std::int64_t now_ms,
                                bool keep_newest);

}  // namespace vellumar
