#include "services/history_thinning.hpp"

#include <cstddef>
#include <optional>

namespace vellumar {
namespace {

constexpr std::int64_t kTenMinutesMs = 10 * kMinuteMs;

// The slot a version of this age shares with others of which only the newest is kept; none when
// it is kept anyway or dropped.
struct Slot {
  int band;
  std::int64_t index;
  bool operator==(const Slot&) const = default;
};

std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
  const std::int64_t quotient = value / divisor;
  return (value % divisor < 0) ? quotient - 1 : quotient;
}

enum class Fate { keep, slot, drop };

Fate fate_of(std::int64_t age) {
  if (age <= kKeepEveryVersionMs) return Fate::keep;
  if (age <= kDailySlotsMs) return Fate::slot;
  return Fate::drop;
}

Slot slot_of(std::int64_t saved_at, std::int64_t age) {
  if (age <= kTenMinuteSlotsMs) return {1, floor_div(saved_at, kTenMinutesMs)};
  return {2, floor_div(saved_at, kDayMs)};
}

}  // namespace

std::vector<bool> versions_kept(std::span<const std::int64_t> saved_at_ms, std::int64_t now_ms,
                                bool keep_newest) {
  std::vector<bool> kept(saved_at_ms.size(), false);
  // Newest first, so that the first version met in each slot is the one kept.
  std::optional<Slot> last_slot;
  for (std::size_t i = saved_at_ms.size(); i-- > 0;) {
    const std::int64_t age = now_ms - saved_at_ms[i];
    switch (fate_of(age)) {
      case Fate::keep:
        kept[i] = true;
        break;
      case Fate::slot: {
        const Slot slot = slot_of(saved_at_ms[i], age);
        kept[i] = slot != last_slot;
        last_slot = slot;
        break;
      }
      case Fate::drop:
        break;
    }
  }
  if (keep_newest && !kept.empty()) kept.back() = true;
  return kept;
}

}  // namespace vellumar
