/*
 * Tests PieceWrites, which gathers a file's new text as numbered pieces in a temporary file beside
 * the target and moves it into place only when a commit names the right piece count. Each write
 * has an id and goes through begin, then append for pieces 0, 1, 2 and so on, then commit or
 * abandon. A refused piece, a wrong count or a size over the limit ends the write, removes the
 * temporary file and leaves the target as it was. Other tests cover a commit racing its last
 * piece, a link at the target, a version check against outside changes, duplicate ids and the cap
 * on open writes.
 */
#include "services/piece_writes.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "services/atomic_file.hpp"
#include "temp_folder.hpp"

namespace vellumar::files {
namespace {

namespace fs = std::filesystem;

// A write's whole text may hold at most ten bytes, few enough for the tests to cross easily.
constexpr std::uint64_t kSmallLimit = 10;

class PieceWritesTest : public ::testing::Test {
 protected:
  test_support::TempFolder temp_{"vellumar-pieces"};
  const fs::path root_ = temp_.path();
  const fs::path target_ = root_ / "space.json";
  PieceWrites writes_{kSmallLimit};

  // Each test starts with a target holding old, so finding old later shows the target was left
  // alone.
  void SetUp() override { std::ofstream(target_, std::ios::binary) << "old"; }

  std::string bytes_of(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::set<std::string> names_in_folder() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  // ASSERT inside this helper returns only from the helper, so a failed step is recorded but the
  // test goes on.
  void ok(const Result<void>& result) { ASSERT_TRUE(result.has_value()) << result.error(); }
};

TEST_F(PieceWritesTest, PutsThePiecesInPlaceOnlyWhenCommitted) {
  ok(writes_.begin("w", target_));
  ok(writes_.append("w", 0, "ab"));
  ok(writes_.append("w", 1, "\xC3\xA9\xF0\x9F\x8E\x89"));
  EXPECT_EQ(bytes_of(target_), "old");
  EXPECT_EQ(names_in_folder().size(), 2u) << "the temporary file holds the pieces so far";

  const auto committed = writes_.commit("w", 2);
  ASSERT_TRUE(committed.has_value()) << committed.error();
  EXPECT_EQ(committed->path, target_);
  // Eight bytes: two from the first piece and six from the second.
  EXPECT_EQ(committed->status.size, 8u);
  EXPECT_EQ(bytes_of(target_), "ab\xC3\xA9\xF0\x9F\x8E\x89");
  EXPECT_EQ(names_in_folder(), std::set<std::string>{"space.json"});
  EXPECT_FALSE(writes_.append("w", 2, "x").has_value()) << "the write has ended";
}

struct Refusal {
  std::string name;
  // The steps that go well, then the one refused and the text its error holds.
  std::function<void(PieceWrites&, const fs::path&)> before;
  std::function<Result<void>(PieceWrites&)> refused;
  std::string error;
};

// Reduces commit's result to Result<void> so that a commit can stand where Refusal::refused
// expects one.
Result<void> committed(PieceWrites& writes, std::string_view id, std::uint64_t pieces = 1) {
  const auto done = writes.commit(id, pieces);
  if (!done) return fail(done.error());
  return {};
}

TEST_F(PieceWritesTest, ARefusedPieceEndsItsWriteAndKeepsTheFile) {
  // Every case starts from a write that already holds piece 0, so piece 1 is the one due next.
  const auto begun = [](PieceWrites& writes, const fs::path& target) {
    ASSERT_TRUE(writes.begin("w", target).has_value());
    ASSERT_TRUE(writes.append("w", 0, "ab").has_value());
  };
  // In the size case, the first piece's two bytes plus nine more make eleven, one over
  // kSmallLimit.
  const Refusal cases[] = {
      {"a gap", begun, [](PieceWrites& w) { return w.append("w", 2, "c"); },
       "piece 2 came where piece 1 was due"},
      {"a piece again", begun, [](PieceWrites& w) { return w.append("w", 0, "ab"); },
       "piece 0 came where piece 1 was due"},
      {"not UTF-8", begun, [](PieceWrites& w) { return w.append("w", 1, "\xC3"); },
       "not UTF-8 text"},
      {"a lone surrogate", begun, [](PieceWrites& w) { return w.append("w", 1, "\xED\xA0\x80"); },
       "not UTF-8 text"},
      {"past the largest size", begun,
       [](PieceWrites& w) { return w.append("w", 1, std::string(kSmallLimit - 1, 'x')); },
       "larger than 10 bytes"},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    // Each case gets its own PieceWrites so no open write carries over, while the target and its
    // folder are shared and must come through unchanged.
    PieceWrites writes(kSmallLimit);
    refusal.before(writes, target_);
    const auto outcome = refusal.refused(writes);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_NE(outcome.error().find(refusal.error), std::string::npos) << outcome.error();
    // The error names the target file as well as the reason.
    EXPECT_NE(outcome.error().find(target_.string()), std::string::npos) << outcome.error();
    EXPECT_EQ(bytes_of(target_), "old");
    EXPECT_EQ(names_in_folder(), std::set<std::string>{"space.json"}) << "temporary removed";
    const auto after = writes.commit("w", 2);
    ASSERT_FALSE(after.has_value()) << "the write was abandoned";
    EXPECT_EQ(after.error(), "no write named 'w' is open");
  }
}

TEST_F(PieceWritesTest, RefusesCallsThatNameNoOpenWrite) {
  // These errors are compared whole. The empty id and the 65-byte id fall just outside the
  // one-to-64 range the error names.
  const Refusal cases[] = {
      {"a piece of an unknown write",
       {},
       [](PieceWrites& w) { return w.append("x", 0, "a"); },
       "no write named 'x' is open"},
      {"the commit of an unknown write",
       {},
       [](PieceWrites& w) { return committed(w, "x"); },
       "no write named 'x' is open"},
      {"a second commit",
       [](PieceWrites& w, const fs::path& target) {
         ASSERT_TRUE(w.begin("w", target).has_value());
         ASSERT_TRUE(w.append("w", 0, "a").has_value());
         ASSERT_TRUE(w.commit("w", 1).has_value());
       },
       [](PieceWrites& w) { return committed(w, "w"); }, "no write named 'w' is open"},
      {"a piece of an abandoned write",
       [](PieceWrites& w, const fs::path& target) {
         ASSERT_TRUE(w.begin("w", target).has_value());
         // Abandoning removes the id, so the later piece finds no write.
         w.abandon("w");
       },
       [](PieceWrites& w) { return w.append("w", 0, "a"); }, "no write named 'w' is open"},
      {"an empty id",
       {},
       [&](PieceWrites& w) { return w.begin("", target_); },
       "a write's id must be 1 to 64 bytes long"},
      {"a long id",
       {},
       [&](PieceWrites& w) { return w.begin(std::string(65, 'i'), target_); },
       "a write's id must be 1 to 64 bytes long"},
  };
  for (const auto& refusal : cases) {
    SCOPED_TRACE(refusal.name);
    PieceWrites writes(kSmallLimit);
    if (refusal.before) refusal.before(writes, target_);
    const auto outcome = refusal.refused(writes);
    ASSERT_FALSE(outcome.has_value());
    EXPECT_EQ(outcome.error(), refusal.error);
    // No refusal leaves a temporary file behind, not even in the second-commit case, whose first
    // commit succeeded.
    EXPECT_EQ(names_in_folder(), std::set<std::string>{"space.json"});
  }
}

// A step of a write in pieces, as a page might send it: ok when it is taken.
using Step = std::function<bool(PieceWrites&)>;

// Every step acts on the write named w, which the test begins before running the steps.
Step piece(std::uint64_t index, std::string text) {
  return [index, text](PieceWrites& w) { return w.append("w", index, text).has_value(); };
}
Step commit_of(std::uint64_t pieces) {
  return [pieces](PieceWrites& w) { return w.commit("w", pieces).has_value(); };
}

struct Misuse {
  std::string name;
  std::vector<std::pair<Step, bool>> steps;  // each step and whether it is taken
};

// Whatever the order of the calls, a commit puts every piece it counts in place, in order, or
// leaves the file as it was.
TEST_F(PieceWritesTest, CallsOutOfTheirOrderNeverPutAPartOfTheTextInPlace) {
  // Once a commit with the wrong count is refused, the write is gone, so a later piece or commit
  // is refused too. With the pieces out of order, the first refusal ends the write and piece 0
  // then finds none.
  const Misuse cases[] = {
      {"a commit without pieces", {{commit_of(0), false}}},
      {"a commit sent while its last piece is still on its way",
       {{piece(0, "ab"), true}, {commit_of(2), false}, {piece(1, "cd"), false}}},
      {"a commit counting fewer pieces than arrived",
       {{piece(0, "ab"), true}, {piece(1, "cd"), true}, {commit_of(1), false}}},
      {"a commit after a piece refused as not UTF-8",
       {{piece(0, "ab"), true}, {piece(1, "\xC3"), false}, {commit_of(1), false}}},
      {"a commit after a piece refused as too large",
       {{piece(0, "ab"), true},
        {piece(1, std::string(kSmallLimit, 'x')), false},
        {commit_of(1), false}}},
      {"a piece after the commit it belonged to",
       {{piece(0, "ab"), true},
        {commit_of(2), false},
        {piece(1, "cd"), false},
        {commit_of(2), false}}},
      {"pieces in the wrong order", {{piece(1, "cd"), false}, {piece(0, "ab"), false}}},
  };
  for (const auto& [name, steps] : cases) {
    SCOPED_TRACE(name);
    PieceWrites writes(kSmallLimit);
    ok(writes.begin("w", target_));
    for (std::size_t step = 0; step < steps.size(); ++step) {
      EXPECT_EQ(steps[step].first(writes), steps[step].second) << "step " << step;
    }
    EXPECT_EQ(bytes_of(target_), "old");
    EXPECT_EQ(names_in_folder(), std::set<std::string>{"space.json"}) << "temporary removed";
  }
}

TEST_F(PieceWritesTest, ACommitRacingItsLastPieceCommitsTheWholeTextOrNothing) {
  // The head and tail together are ten bytes, exactly kSmallLimit, so a commit that wins the race
  // is never refused for size.
  constexpr int kRounds = 200;
  const std::string head(4, 'h');
  const std::string tail(6, 't');
  int whole = 0;
  for (int round = 0; round < kRounds; ++round) {
    // The target is reset each round, because a winning commit replaced its text.
    std::ofstream(target_, std::ios::binary | std::ios::trunc) << "old";
    PieceWrites writes(kSmallLimit);
    ok(writes.begin("w", target_));
    ok(writes.append("w", 0, head));
    // If this piece lands first, the commit counts two pieces and succeeds. Otherwise the commit
    // is refused, the write ends, and this piece is refused in turn.
    std::thread last_piece([&] { (void)writes.append("w", 1, tail); });
    const bool committed = writes.commit("w", 2).has_value();
    last_piece.join();
    const auto bytes = bytes_of(target_);
    ASSERT_EQ(bytes, committed ? head + tail : "old") << "round " << round;
    whole += committed ? 1 : 0;
  }
  // How often the commit won depends on thread scheduling, so it is recorded rather than asserted.
  RecordProperty("whole commits", whole);
}

TEST_F(PieceWritesTest, ALinkPutAtTheTargetBeforeTheCommitStays) {
  const fs::path real = root_ / "real.json";
  std::ofstream(real, std::ios::binary) << "real";
  ok(writes_.begin("w", target_));
  ok(writes_.append("w", 0, "ne"));
  ok(writes_.append("w", 1, "w"));
  fs::remove(target_);
  // The link is relative, so it points at real.json in the same folder. The commit writes through
  // the link rather than replacing it.
  fs::create_symlink("real.json", target_);

  const auto committed = writes_.commit("w", 2);

  ASSERT_TRUE(committed.has_value()) << committed.error();
  ASSERT_TRUE(fs::is_symlink(target_));
  EXPECT_EQ(bytes_of(real), "new");
  EXPECT_EQ(names_in_folder(), (std::set<std::string>{"real.json", "space.json"}));
}

TEST_F(PieceWritesTest, AWriteGivenTheVersionItReplacesLeavesAFileChangedBeforeTheCommit) {
  const auto seen = platform::examine(target_);
  ASSERT_TRUE(seen.has_value());
  ok(writes_.begin("w", target_, seen->version));
  ok(writes_.append("w", 0, "ne"));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a tick of the file clock
  // OLD has the same length as old, so the refusal cannot rest on a change of size alone.
  std::ofstream(target_, std::ios::binary | std::ios::trunc) << "OLD";

  const auto committed = writes_.commit("w", 1);

  ASSERT_FALSE(committed.has_value());
  EXPECT_TRUE(committed.error().ends_with(kChangedElsewhere)) << committed.error();
  EXPECT_EQ(bytes_of(target_), "OLD");
  EXPECT_EQ(names_in_folder(), std::set<std::string>{"space.json"});
}

TEST_F(PieceWritesTest, AnIdInUseIsRefusedAndItsWriteGoesOn) {
  ok(writes_.begin("w", target_));
  ok(writes_.append("w", 0, "first"));
  // The repeated id is refused without touching the other path, which is never created.
  const auto again = writes_.begin("w", root_ / "other.json");
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), "a write named 'w' is already open");
  ok(writes_.append("w", 1, "!"));
  ASSERT_TRUE(writes_.commit("w", 2).has_value());
  EXPECT_EQ(bytes_of(target_), "first!");
  EXPECT_FALSE(fs::exists(root_ / "other.json"));
}

TEST_F(PieceWritesTest, AbandoningKeepsTheFileAndRemovesTheTemporaryOne) {
  ok(writes_.begin("w", target_));
  ok(writes_.append("w", 0, "new"));
  writes_.abandon("w");
  // Abandoning an id that was never begun gives no result and changes nothing in the folder.
  writes_.abandon("never begun");
  EXPECT_EQ(bytes_of(target_), "old");
  EXPECT_EQ(names_in_folder(), std::set<std::string>{"space.json"});
}

TEST_F(PieceWritesTest, BeginningOneWriteTooManyAbandonsTheOldest) {
  // kMaxOpenWrites + 1 writes are begun, yet the folder then holds kMaxOpenWrites + 1 names: the
  // target plus kMaxOpenWrites temporaries. The oldest write, w0, was abandoned and its temporary
  // removed.
  for (std::size_t index = 0; index <= PieceWrites::kMaxOpenWrites; ++index) {
    ok(writes_.begin("w" + std::to_string(index), target_));
  }
  EXPECT_EQ(names_in_folder().size(), PieceWrites::kMaxOpenWrites + 1)
      << "one temporary file per open write beside the target";
  // w0 is gone, while w1, the next oldest, is still open and can be committed.
  EXPECT_FALSE(writes_.append("w0", 0, "a").has_value());
  ok(writes_.append("w1", 0, "w1"));
  ASSERT_TRUE(writes_.commit("w1", 1).has_value());
  EXPECT_EQ(bytes_of(target_), "w1");
}

TEST_F(PieceWritesTest, AWriteToAMissingFolderFailsAtItsBeginning) {
  // The temporary file cannot be made in a missing folder, so begin fails and leaves no write open
  // under w.
  const auto begun = writes_.begin("w", root_ / "missing" / "space.json");
  ASSERT_FALSE(begun.has_value());
  EXPECT_NE(begun.error().find("cannot write"), std::string::npos) << begun.error();
  EXPECT_FALSE(writes_.append("w", 0, "a").has_value());
}

}  // namespace
}  // namespace vellumar::files
