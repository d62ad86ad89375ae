/*
 * Tests HistoryStore directly on an SQLite file in a scratch folder. Versions are stored either
 * whole or as a delta on a base version, grouped by space name, listed newest first with word
 * counts, and thinned by age, by deletion time and by a size cap. The fixture opens the store
 * through reopen, so a test can close it, change the database with raw SQL through execute_in, and
 * open it again to see the change. expect_rebuilt checks that every listed version reads back to
 * the text saved at its time and that no stored depth reaches kMaxChainLength.
 */
#include "services/history_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "history_test_support.hpp"
#include "services/history_thinning.hpp"
#include "temp_folder.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;
using test_support::execute_in;
using test_support::integers_in;
using test_support::paragraph_doc;
using test_support::prose;

// A moment on a day's midday, so that the hour, the day and the ten-minute slots around it start
// at round times.
constexpr std::int64_t kNow = 20'000 * kDayMs + 12 * kHourMs;
constexpr std::int64_t kSecondMs = 1000;

class HistoryStoreTest : public ::testing::Test {
 protected:
  void SetUp() override { reopen(); }

  // Resets the old store before opening the file again, so the reopened store sees whatever was
  // written, or changed by raw SQL, while it was closed; a smaller size_cap lets a test pass the
  // cap with little data.
  void reopen(std::uint64_t size_cap = kDefaultHistorySizeCap) {
    store_.reset();
    auto opened = HistoryStore::open(file_, size_cap);
    ASSERT_TRUE(opened.has_value()) << opened.error().message;
    store_.emplace(std::move(*opened));
  }

  // Returns whether a new version was kept: false means either the text matched the newest version
  // or the call failed, and a failure is also flagged by the EXPECT.
  bool record(const std::string& name, const std::string& text, std::int64_t at) {
    const auto recorded = store_->record(name, text, at);
    EXPECT_TRUE(recorded.has_value()) << recorded.error().message;
    return recorded.value_or(false);
  }

  // Like the other helpers here, it reports a failure through EXPECT and returns an empty value,
  // so one failing call does not stop the test.
  std::vector<VersionSummary> versions(const std::string& name) {
    const auto listed = store_->versions(name);
    EXPECT_TRUE(listed.has_value()) << listed.error().message;
    return listed.value_or(std::vector<VersionSummary>{});
  }

  std::string text_of(std::int64_t id) {
    const auto text = store_->version_text(id);
    EXPECT_TRUE(text.has_value()) << text.error().message;
    return text.value_or("(no text)");
  }

  std::vector<DeletedSpace> deleted() {
    const auto listed = store_->deleted_spaces();
    EXPECT_TRUE(listed.has_value()) << listed.error().message;
    return listed.value_or(std::vector<DeletedSpace>{});
  }

  void thin(std::int64_t now) {
    const auto thinned = store_->thin(now);
    EXPECT_TRUE(thinned.has_value()) << thinned.error().message;
  }

  // Every version of `name` rebuilds to the text recorded at its time, and rests on no more than
  // a chain's length of frames.
  void expect_rebuilt(const std::string& name, const std::map<std::int64_t, std::string>& texts) {
    for (const auto& version : versions(name)) {
      ASSERT_TRUE(texts.contains(version.saved_at_ms)) << version.saved_at_ms;
      EXPECT_EQ(text_of(version.id), texts.at(version.saved_at_ms)) << version.saved_at_ms;
    }
    // Reads every stored depth straight from the versions table, across all spaces in the file.
    for (const auto depth : integers_in(file_, "SELECT depth FROM versions")) {
      EXPECT_LT(depth, kMaxChainLength);
    }
  }

  std::vector<std::int64_t> times_of(const std::string& name) {
    std::vector<std::int64_t> times;
    for (const auto& version : versions(name)) times.push_back(version.saved_at_ms);
    return times;
  }

  test_support::TempFolder temp_{"vellumar-history"};
  const fs::path file_ = temp_.path() / "history.sqlite";
  // Held in an optional so reopen can destroy the store and build a new one in place.
  std::optional<HistoryStore> store_;
};

// versions is how many saves to make; whole_versions is how many of them are stored without a
// base.
struct ChainCase {
  std::size_t versions;
  std::int64_t whole_versions;
};

// A chain holds up to 32 versions, so 33 saves need a second whole version, and 70 = 32 + 32 + 6
// need three.
TEST_F(HistoryStoreTest, RebuildsEveryVersionOfAChain) {
  // One whole version, a delta on it, a chain of 32 and chains past it.
  for (const ChainCase& chain :
       {ChainCase{1, 1}, ChainCase{2, 1}, ChainCase{32, 1}, ChainCase{33, 2}, ChainCase{70, 3}}) {
    const std::string name = "Chain " + std::to_string(chain.versions);
    std::map<std::int64_t, std::string> texts;
    std::string words = prose(300, 1);
    for (std::size_t i = 0; i < chain.versions; ++i) {
      // Each save inserts a new word at the first space, so every text differs from the one before
      // it and is recorded.
      words.replace(words.find(' '), 1, " edit" + std::to_string(i) + " ");
      const std::int64_t at = kNow + static_cast<std::int64_t>(i) * kSecondMs;
      texts[at] = paragraph_doc(words);
      EXPECT_TRUE(record(name, texts[at], at));
    }
    EXPECT_EQ(versions(name).size(), chain.versions);
    expect_rebuilt(name, texts);
    // A whole version is one whose base_id is NULL.
    const auto wholes =
        integers_in(file_,
                    "SELECT count(*) FROM versions v JOIN spaces s ON s.id = v.space_id "
                    "WHERE v.base_id IS NULL AND s.name = '" +
                        name + "'");
    EXPECT_EQ(wholes, std::vector<std::int64_t>{chain.whole_versions}) << name;
  }
}

TEST_F(HistoryStoreTest, ADeltaIsFarSmallerThanItsText) {
  const std::string text = paragraph_doc(prose(5000, 2));
  record("Notes", text, kNow);
  // One added character: the delta must be under a fiftieth of the first, whole version.
  record("Notes", text + " ", kNow + kSecondMs);
  const auto sizes = integers_in(file_, "SELECT length(data) FROM versions ORDER BY id");
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_LT(sizes[1] * 50, sizes[0]);
}

TEST_F(HistoryStoreTest, ATextLikeTheNewestIsNotRecordedAgain) {
  EXPECT_TRUE(record("Notes", paragraph_doc("one"), kNow));
  EXPECT_FALSE(record("Notes", paragraph_doc("one"), kNow + kSecondMs));
  EXPECT_TRUE(record("Notes", paragraph_doc("two"), kNow + 2 * kSecondMs));
  // Only the newest version is compared, so "one" is recorded again after "two".
  EXPECT_TRUE(record("Notes", paragraph_doc("one"), kNow + 3 * kSecondMs));
  reopen();
  // After reopening, the match against the newest still holds, so the comparison rests on stored
  // data.
  EXPECT_FALSE(record("Notes", paragraph_doc("one"), kNow + 4 * kSecondMs));
  EXPECT_EQ(times_of("Notes"),
            (std::vector<std::int64_t>{kNow + 3 * kSecondMs, kNow + 2 * kSecondMs, kNow}));
}

struct WordsCase {
  std::string before;
  std::string after;
  std::uint64_t added;
  std::uint64_t removed;
};

TEST_F(HistoryStoreTest, CountsTheWordsOfThePlainTextAddedAndRemoved) {
  // Words count as a multiset: reordering "fox the quick" changes nothing, and going from "a a a"
  // to "a" removes two.
  const WordsCase cases[] = {
      {"", "the quick fox", 3, 0},
      {"the quick fox", "the quick brown fox", 1, 0},
      {"the quick fox", "the fox", 0, 1},
      {"the quick fox", "the slow fox", 1, 1},
      {"fox the quick", "the quick fox", 0, 0},
      {"a a a", "a", 0, 2},
  };
  std::int64_t at = kNow;
  for (const auto& words : cases) {
    const std::string name = "Words " + words.before + "|" + words.after;
    // An empty before gives a single version, whose words all count as added; at++ gives each save
    // its own time.
    if (!words.before.empty()) record(name, paragraph_doc(words.before), at++);
    record(name, paragraph_doc(words.after), at++);
    const auto listed = versions(name);
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed.front().words_added, words.added) << name;
    EXPECT_EQ(listed.front().words_removed, words.removed) << name;
    EXPECT_EQ(listed.front().size, paragraph_doc(words.after).size()) << name;
  }
}

TEST_F(HistoryStoreTest, KeepsEverySaveOfTheLastHour) {
  std::map<std::int64_t, std::string> texts;
  // 181 saves, one each 20 seconds from an hour ago up to and including now, all inside the hour.
  for (std::int64_t at = kNow - kHourMs; at <= kNow; at += 20 * kSecondMs) {
    texts[at] = paragraph_doc("save " + std::to_string(at));
    record("Busy", texts[at], at);
  }
  thin(kNow);
  EXPECT_EQ(versions("Busy").size(), texts.size());
  expect_rebuilt("Busy", texts);
}

struct AgeCase {
  std::string what;
  std::vector<std::int64_t> ages;  // of the versions before kNow
  std::vector<std::int64_t> kept;  // the ages left, newest first
};

TEST_F(HistoryStoreTest, ThinsAtEachAgeBoundary) {
  constexpr std::int64_t m = kMinuteMs;
  // kHourMs + 1 and kHourMs + 2 * m fall in the same ten-minute slot, and only the newer, kHourMs
  // + 1, is kept; 11 minutes apart they lie in different slots and both stay. The day cases work
  // the same way with one version kept per day.
  const AgeCase cases[] = {
      {"inside the hour", {kHourMs - 1, kHourMs - 2 * m}, {kHourMs - 2 * m, kHourMs - 1}},
      {"outside the hour, one ten-minute slot", {kHourMs + 1, kHourMs + 2 * m}, {kHourMs + 1}},
      {"outside the hour, two ten-minute slots",
       {kHourMs + 1, kHourMs + 11 * m},
       {kHourMs + 1, kHourMs + 11 * m}},
      {"inside the day, two ten-minute slots",
       {kDayMs - 1, kDayMs - 11 * m},
       {kDayMs - 11 * m, kDayMs - 1}},
      {"outside the day, one day", {kDayMs + 1, kDayMs + 11 * m}, {kDayMs + 1}},
      {"days apart", {2 * kDayMs, 3 * kDayMs}, {2 * kDayMs, 3 * kDayMs}},
      {"inside 90 days", {kDailySlotsMs - 1}, {kDailySlotsMs - 1}},
      {"outside 90 days", {kDailySlotsMs + 1}, {}},
  };
  for (const auto& age : cases) {
    const std::string name = "Ages " + age.what;
    std::map<std::int64_t, std::string> texts;
    std::vector<std::int64_t> ages = age.ages;
    // Sorted oldest first so each space's versions are recorded in time order, each later one
    // compared with the one before; every space then also gets a version at kNow.
    std::ranges::sort(ages, std::greater<>());
    for (const auto ago : ages) {
      texts[kNow - ago] = paragraph_doc(prose(50, static_cast<unsigned>(ago)));
      record(name, texts[kNow - ago], kNow - ago);
    }
    texts[kNow] = paragraph_doc("now");
    record(name, texts[kNow], kNow);
  }
  // One thin covers every space at once.
  thin(kNow);
  for (const auto& age : cases) {
    const std::string name = "Ages " + age.what;
    std::vector<std::int64_t> expected = {kNow};
    for (const auto ago : age.kept) expected.push_back(kNow - ago);
    EXPECT_EQ(times_of(name), expected) << age.what;
  }
  // Every version left still reads back, including those whose base was dropped.
  for (const auto& age : cases) {
    for (const auto& version : versions("Ages " + age.what)) {
      EXPECT_TRUE(store_->version_text(version.id).has_value()) << age.what;
    }
  }
}

TEST_F(HistoryStoreTest, ThinningKeepsEveryVersionLeftRebuildable) {
  // Saves every five minutes for three days: chains of 32 cut anywhere by the ten-minute and the
  // daily slots.
  std::map<std::int64_t, std::string> texts;
  std::map<std::int64_t, std::uint64_t> word_counts;
  std::string words = prose(400, 3);
  // Three days of saves at five-minute steps make 865 versions, so chains of 32 are cut by
  // thinning at many points.
  for (std::int64_t at = kNow - 3 * kDayMs; at <= kNow; at += 5 * kMinuteMs) {
    // Each save adds one word.
    words.replace(words.find(' '), 1, " w" + std::to_string(at % 997) + " ");
    texts[at] = paragraph_doc(words);
    // A text's word count is its number of spaces plus one, since each save inserts exactly one
    // word between spaces.
    word_counts[at] = static_cast<std::uint64_t>(std::ranges::count(words, ' ')) + 1;
    record("Diary", texts[at], at);
  }
  thin(kNow);
  const auto left = versions("Diary");
  // Fewer than half remain, so thinning did drop versions.
  EXPECT_LT(left.size(), texts.size() / 2);
  expect_rebuilt("Diary", texts);
  // The oldest left counts all its words as added; each other its changes from the one before.
  for (std::size_t i = 0; i < left.size(); ++i) {
    // Because every save only adds words, a version's words added equal the difference in word
    // counts from the version now just below it in the list, and none are removed.
    const bool oldest = i + 1 == left.size();
    const std::uint64_t before = oldest ? 0 : word_counts[left[i + 1].saved_at_ms];
    EXPECT_EQ(left[i].words_added, word_counts[left[i].saved_at_ms] - before) << i;
    EXPECT_EQ(left[i].words_removed, 0u) << i;
  }
  // Thinning again at the same moment changes nothing.
  thin(kNow);
  EXPECT_EQ(versions("Diary"), left);
}

TEST_F(HistoryStoreTest, ARenameCarriesTheHistory) {
  record("Old", paragraph_doc("one"), kNow);
  record("Old", paragraph_doc("two"), kNow + 1);
  record("Taken", paragraph_doc("other"), kNow + 2);
  // Taken already has a history, so renaming onto it turns that history into a deleted space.
  ASSERT_TRUE(store_->rename("Old", "Taken", kNow + 3).has_value());
  EXPECT_TRUE(versions("Old").empty());
  const auto moved = versions("Taken");
  ASSERT_EQ(moved.size(), 2u);
  EXPECT_EQ(text_of(moved[0].id), paragraph_doc("two"));
  // The space that had the name meanwhile is taken as deleted.
  const auto gone = deleted();
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].name, "Taken");
  EXPECT_EQ(store_->deleted_text(gone[0].id).value_or(""), paragraph_doc("other"));
  // Saving under the new name goes on from the carried text.
  EXPECT_FALSE(record("Taken", paragraph_doc("two"), kNow + 4));
}

TEST_F(HistoryStoreTest, ARemovedSpaceKeepsItsLastText) {
  record("Gone", paragraph_doc("saved"), kNow);
  ASSERT_TRUE(
      store_->mark_deleted("Gone", paragraph_doc("last words"), kNow + kHourMs).has_value());
  ASSERT_TRUE(
      store_->mark_deleted("Never saved", paragraph_doc("only"), kNow + 2 * kHourMs).has_value());
  // With no text and no recorded version, "Unknown" leaves no deleted entry, as the count of two
  // below shows.
  ASSERT_TRUE(store_->mark_deleted("Unknown", std::nullopt, kNow + 3 * kHourMs).has_value());
  EXPECT_TRUE(versions("Gone").empty());
  const auto gone = deleted();
  // Deleted spaces are listed by deletion time, newest first.
  ASSERT_EQ(gone.size(), 2u);
  EXPECT_EQ(gone[0], (DeletedSpace{gone[0].id, "Never saved", kNow + 2 * kHourMs,
                                   paragraph_doc("only").size()}));
  EXPECT_EQ(gone[1],
            (DeletedSpace{gone[1].id, "Gone", kNow + kHourMs, paragraph_doc("last words").size()}));
  EXPECT_EQ(store_->deleted_text(gone[1].id).value_or(""), paragraph_doc("last words"));
  // A new space of the same name starts a history of its own.
  record("Gone", paragraph_doc("new"), kNow + 4 * kHourMs);
  EXPECT_EQ(versions("Gone").size(), 1u);
  // Recording under a deleted name starts a new live history and leaves the deleted entries as
  // they were.
  EXPECT_EQ(deleted().size(), 2u);
}

TEST_F(HistoryStoreTest, RestoresAndForgetsDeletedSpaces) {
  record("Plans", paragraph_doc("draft"), kNow);
  record("Plans", paragraph_doc("final"), kNow + 1);
  ASSERT_TRUE(store_->mark_deleted("Plans", paragraph_doc("final"), kNow + 2).has_value());
  record("Plans", paragraph_doc("a new one"), kNow + 3);
  record("Scraps", paragraph_doc("scrap"), kNow + 4);
  ASSERT_TRUE(store_->mark_deleted("Scraps", paragraph_doc("scrap"), kNow + 5).has_value());
  auto gone = deleted();
  ASSERT_EQ(gone.size(), 2u);
  // Newest deletion first, so Plans, deleted earlier, is second.
  const auto plans = gone[1].id;
  const auto scraps = gone[0].id;
  // The largest id is Scraps' single version, the last one recorded.
  const auto scrap_version = integers_in(file_, "SELECT max(id) FROM versions");

  // Restored under a new name while a live Plans exists, which keeps its own single version.
  ASSERT_TRUE(store_->restore_deleted(plans, "Plans (restored)", kNow + 6).has_value());
  const auto restored = versions("Plans (restored)");
  ASSERT_EQ(restored.size(), 2u);
  EXPECT_EQ(text_of(restored[0].id), paragraph_doc("final"));
  EXPECT_EQ(versions("Plans").size(), 1u);
  // A restored entry is no longer deleted, so it cannot be restored twice.
  EXPECT_FALSE(store_->restore_deleted(plans, "Again", kNow + 7).has_value());

  ASSERT_TRUE(store_->forget(scraps).has_value());
  EXPECT_TRUE(deleted().empty());
  EXPECT_FALSE(store_->version_text(scrap_version.at(0)).has_value());
  // Only a deleted space is forgotten.
  const auto live = integers_in(file_, "SELECT id FROM spaces WHERE name = 'Plans'");
  // forget refuses a live space's id and leaves its history as it was.
  EXPECT_FALSE(store_->forget(live.at(0)).has_value());
  EXPECT_EQ(versions("Plans").size(), 1u);
}

TEST_F(HistoryStoreTest, DeletedSpacesGoAfterThirtyDays) {
  record("Kept", paragraph_doc("kept"), kNow - kKeepDeletedMs);
  // nullopt marks the deletion without a final text; the deleted text is then the last recorded
  // version, as checked below.
  ASSERT_TRUE(store_->mark_deleted("Kept", std::nullopt, kNow - kKeepDeletedMs + 1).has_value());
  record("Expired", paragraph_doc("expired"), kNow - kKeepDeletedMs - 2);
  ASSERT_TRUE(store_->mark_deleted("Expired", std::nullopt, kNow - kKeepDeletedMs - 1).has_value());
  // Thinning also drops deleted spaces older than kKeepDeletedMs: Kept was deleted one ms inside
  // that age, Expired one ms outside it.
  thin(kNow);
  const auto gone = deleted();
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_EQ(gone[0].name, "Kept");
  EXPECT_EQ(store_->deleted_text(gone[0].id).value_or(""), paragraph_doc("kept"));
  // Expired's version goes with it, leaving only Kept's.
  EXPECT_EQ(integers_in(file_, "SELECT count(*) FROM versions"), std::vector<std::int64_t>{1});
}

TEST_F(HistoryStoreTest, TheSizeCapDropsTheOldestVersionsFirst) {
  constexpr std::uint64_t kCap = 40'000;
  reopen(kCap);
  std::map<std::int64_t, std::string> texts;
  // Texts unlike each other, each a few kilobytes compressed, in two spaces.
  for (int i = 0; i < 40; ++i) {
    // Times run from kNow - 40 to kNow - 1, one per ms; Even gets the even i, so its newest is
    // kNow - 2 and Odd's is kNow - 1.
    const std::int64_t at = kNow - 40 + i;
    texts[at] = paragraph_doc(prose(1500, static_cast<unsigned>(100 + i)));
    record(i % 2 == 0 ? "Even" : "Odd", texts[at], at);
  }
  // The cap must already be exceeded before thinning, or the check after it would prove nothing.
  ASSERT_GT(store_->stored_bytes().value_or(0), kCap);
  thin(kNow);
  EXPECT_LE(store_->stored_bytes().value_or(kCap + 1), kCap);
  const auto even = times_of("Even");
  const auto odd = times_of("Odd");
  ASSERT_FALSE(even.empty());
  ASSERT_FALSE(odd.empty());
  EXPECT_EQ(even.front(), kNow - 2);
  EXPECT_EQ(odd.front(), kNow - 1);
  // What is left is the newest: nothing older than the oldest left was kept.
  const std::int64_t oldest_left = std::min(even.back(), odd.back());
  // If the oldest left is kNow - k, a gap-free run of the newest holds exactly k versions, one per
  // ms across both spaces; keeping any older version while dropping a newer one would break the
  // equality.
  EXPECT_EQ(static_cast<std::size_t>(kNow - oldest_left), even.size() + odd.size());
  expect_rebuilt("Even", texts);
  expect_rebuilt("Odd", texts);
}

struct DamageCase {
  std::string what;
  std::string sql;  // run on the store with ?1 the damaged version
};

TEST_F(HistoryStoreTest, DamagedVersionsAreErrors) {
  const DamageCase cases[] = {
      {"garbage data", "UPDATE versions SET data = x'28b52ffd0000deadbeef' WHERE id = ?1"},
      {"empty data", "UPDATE versions SET data = x'' WHERE id = ?1"},
      {"a missing base", "UPDATE versions SET base_id = 99999 WHERE id = ?1"},
      {"a base of its own", "UPDATE versions SET base_id = id WHERE id = ?1"},
      {"a cycle of two", "UPDATE versions SET base_id = ?1 + 1 WHERE id = ?1"},
      {"the wrong base", "UPDATE versions SET base_id = ?1 - 2 WHERE id = ?1"},
  };
  for (const auto& damage : cases) {
    const std::string name = "Damaged " + damage.what;
    std::string words = prose(200, 4);
    for (int i = 0; i < 4; ++i) {
      words += " more";
      record(name, paragraph_doc(words), kNow + i);
    }
    const auto listed = versions(name);
    ASSERT_EQ(listed.size(), 4u);
    // listed[1] is the second newest, so it has versions on both sides, which the base_id cases
    // built from ?1 + 1 and ?1 - 2 rely on.
    const std::int64_t target = listed[1].id;
    std::string sql = damage.sql;
    // Every ?1 is replaced by the target id as text, since the statement is run as plain SQL.
    for (std::size_t at; (at = sql.find("?1")) != std::string::npos;) {
      sql.replace(at, 2, std::to_string(target));
    }
    // The store is closed before the raw SQL runs and reopened after it, so the damage is read
    // from the file.
    store_.reset();
    ASSERT_TRUE(execute_in(file_, sql)) << sql;
    reopen();
    const auto text = store_->version_text(target);
    EXPECT_FALSE(text.has_value()) << damage.what;
    // The store still records, lists and thins.
    EXPECT_TRUE(record(name, paragraph_doc(words + " after"), kNow + 10));
    EXPECT_EQ(versions(name).size(), 5u);
    // Thinning far ahead must still succeed with the damaged version in the file.
    thin(kNow + 100 * kDayMs);
  }
}

// Forty saves, later rewritten so that each version rests on the one before, building a single
// chain longer than the limit.
TEST_F(HistoryStoreTest, AChainLongerThanAllowedIsAnError) {
  std::string words = prose(100, 5);
  for (int i = 0; i < 40; ++i) {
    words += " more";
    record("Long", paragraph_doc(words), kNow + i);
  }
  // Closed so the raw update runs on a file that no store has open.
  store_.reset();
  // Every version made to rest on the one before it.
  ASSERT_TRUE(execute_in(file_,
                         "UPDATE versions SET base_id = (SELECT max(p.id) FROM versions p "
                         "WHERE p.id < versions.id) WHERE id > (SELECT min(id) FROM versions)"));
  reopen();
  const auto listed = versions("Long");
  ASSERT_EQ(listed.size(), 40u);
  // The newest rests on 39 bases down the whole chain, over the limit, so reading it fails with a
  // message that names the limit.
  const auto newest = store_->version_text(listed.front().id);
  ASSERT_FALSE(newest.has_value());
  EXPECT_NE(newest.error().message.find("more than 32"), std::string::npos)
      << newest.error().message;
}

}  // namespace
}  // namespace vellumar
