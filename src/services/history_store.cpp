/*
 * Keeps the version history of named spaces in one SQLite file. Each version row holds a
 * compressed frame that is either whole (no base, depth 0) or compressed with the text of its base
 * as a prefix, and a chain of frames holds at most kMaxChainLength of them. Spaces are
 * soft-deleted through deleted_at, and a partial unique index allows one live space per name. Impl
 * owns the connection, the codec and `latest`, a cache of the newest text of the space recorded
 * last; a rollback or a thinning clears it. The public methods each run inside a BEGIN IMMEDIATE
 * transaction; `thin` forgets expired deleted spaces, drops versions by age and then by the size
 * cap, storing anew each kept version whose base went, and finally vacuums.
 */
#include "services/history_store.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <utility>

#include "services/history_thinning.hpp"
#include "services/space_text.hpp"
#include "services/sqlite_file.hpp"
#include "services/sqlite_statement.hpp"
#include "services/word_changes.hpp"

namespace vellumar {
namespace {

namespace fs = std::filesystem;

constexpr int kSchemaVersion = 1;
// Another connection's lock is waited on for up to one second before SQLITE_BUSY comes back.
constexpr int kBusyTimeoutMs = 1000;
// The deepest a delta may rest: depth 0 is a whole version.
constexpr std::int64_t kMaxDepth = kMaxChainLength - 1;
// A delta smaller than this fraction of its text is taken as smaller than the whole version
// without compressing that too: a whole version of a text shrinks far less.
constexpr std::size_t kSurelySmallerDelta = 32;

// base_id names the row whose text is the prefix for this frame, and depth counts the frames above
// the whole one. The unique index covers only live rows, so deleted spaces may share a name with
// each other and with a live one.
constexpr const char* kSchema = R"sql(
CREATE TABLE spaces(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  deleted_at INTEGER);
CREATE UNIQUE INDEX live_space_names ON spaces(name) WHERE deleted_at IS NULL;
CREATE TABLE versions(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  space_id INTEGER NOT NULL,
  saved_at INTEGER NOT NULL,
  size INTEGER NOT NULL,
  words_added INTEGER NOT NULL,
  words_removed INTEGER NOT NULL,
  base_id INTEGER,
  depth INTEGER NOT NULL,
  data BLOB NOT NULL);
CREATE INDEX versions_of_space ON versions(space_id, saved_at, id);
)sql";

// What the code reads of each table: a file where these do not prepare has another layout.
constexpr const char* kLayoutProbes[] = {
    "SELECT id, name, deleted_at FROM spaces LIMIT 0",
    "SELECT id, space_id, saved_at, size, words_added, words_removed, base_id, depth, data "
    "FROM versions LIMIT 0",
};

// The extended code is masked to its primary code, so a variant such as a busy-snapshot error
// still reads as busy.
HistoryError::Kind kind_of(int code) {
  switch (code & 0xFF) {
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      return HistoryError::Kind::damaged;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return HistoryError::Kind::busy;
    case SQLITE_FULL:
      return HistoryError::Kind::full;
    default:
      return HistoryError::Kind::failed;
  }
}

// Message and code are read from the connection, so this has to run before any other call on `db`
// replaces them.
HistoryError error_of(sqlite3* db, std::string_view doing) {
  return HistoryError{"history: " + std::string(doing) + ": " + sqlite3_errmsg(db),
                      kind_of(sqlite3_extended_errcode(db))};
}

std::unexpected<HistoryError> failure(std::string message,
                                      HistoryError::Kind kind = HistoryError::Kind::failed) {
  return std::unexpected(HistoryError{"history: " + std::move(message), kind});
}

// Runs before opening: a missing file passes and is created by the open, while a path the helper
// reports as irregular or cannot examine is refused.
HistoryResult<void> check_regular_or_missing(const fs::path& file) {
  const auto irregular = find_irregular_database_file(file);
  if (!irregular) return {};
  if (irregular->error) {
    return failure("cannot examine " + irregular->path.string() + ": " +
                   irregular->error.message());
  }
  return failure(irregular->path.string() + " is not a regular file");
}

// No base_id means a whole frame; saved_at orders the versions together with id.
struct VersionRow {
  std::int64_t id = 0;
  std::int64_t saved_at = 0;
  std::optional<std::int64_t> base_id;
  std::int64_t depth = 0;
};

// A version's text as a base for the next one.
struct KnownText {
  std::int64_t id = 0;
  std::int64_t depth = 0;
  std::string text;
};

// A frame ready to store together with the base_id and depth that decoding it needs.
struct Encoded {
  std::string data;
  std::optional<std::int64_t> base_id;
  std::int64_t depth = 0;
};

// A row of "SELECT id, saved_at, base_id, depth". A depth out of its range, which only a damaged
// store holds, reads as one past the deepest, so that nothing rests on that version.
VersionRow row_of(const SqliteStatement& select) {
  // A negative depth reads as 0. A depth above kMaxDepth + 1 reads as kMaxDepth + 1, which encode
  // never accepts as a base (it needs depth below kMaxDepth), so the version after it is stored
  // whole.
  return {select.integer(0), select.integer(1), select.optional_integer(2),
          std::clamp<std::int64_t>(select.integer(3), 0, kMaxDepth + 1)};
}

std::string plain_text(std::string_view file_text) {
  return space_text(file_text).text;
}

}  // namespace

struct HistoryStore::Impl {
  struct Close {
    // sqlite3_close_v2 ignores a null handle, so a connection that never opened is also safe to
    // pass here.
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };

  // The newest version of the space recorded last, so that the next record of that space
  // rebuilds nothing.
  struct Latest {
    // version_id and depth make the cached text usable as the base of the next delta without a
    // query.
    std::int64_t space_id = 0;
    std::int64_t version_id = 0;
    std::int64_t depth = 0;
    std::string text;
    // Its plain text once worked out, and whether it is Document JSON.
    std::optional<std::string> plain;
    bool document = false;
  };

  // BEGIN IMMEDIATE until `commit`; rolled back when it goes uncommitted.
  class Transaction {
   public:
    // A failed BEGIN is kept in begun_; the destructor rolls back only a transaction that actually
    // began.
    explicit Transaction(Impl& impl) : impl_(impl) { begun_ = impl.execute("BEGIN IMMEDIATE"); }
    ~Transaction() {
      if (begun_ && !committed_) {
        sqlite3_exec(impl_.db(), "ROLLBACK", nullptr, nullptr, nullptr);
        // The rollback may remove the row `latest` describes, so the cache goes too.
        impl_.latest.reset();
      }
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    const HistoryResult<void>& begun() const { return begun_; }
    HistoryResult<void> commit() {
      auto done = impl_.execute("COMMIT");
      // committed_ is set only when COMMIT succeeds, so a failed commit is still rolled back by
      // the destructor.
      committed_ = done.has_value();
      return done;
    }

   private:
    Impl& impl_;
    HistoryResult<void> begun_;
    bool committed_ = false;
  };

  std::unique_ptr<sqlite3, Close> connection;
  // A cap on the summed lengths of all frames, not on the size of the file.
  std::uint64_t size_cap = kDefaultHistorySizeCap;
  VersionCodec codec;
  std::optional<Latest> latest;

  sqlite3* db() const { return connection.get(); }

  // sqlite3_exec runs every statement in `sql`, which kSchema needs; the SQL itself serves as the
  // "doing" text of the error.
  HistoryResult<void> execute(const char* sql) {
    if (sqlite3_exec(db(), sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
      return std::unexpected(error_of(db(), sql));
    }
    return {};
  }

  HistoryResult<void> run(SqliteStatement& statement, std::string_view doing) {
    // Only statements that yield no rows pass: SQLITE_ROW also counts as a failure.
    if (statement.step() != SQLITE_DONE) return std::unexpected(error_of(db(), doing));
    return {};
  }

  HistoryResult<std::int64_t> single_integer(const char* sql) {
    SqliteStatement query(db(), sql);
    if (query.step() != SQLITE_ROW) return std::unexpected(error_of(db(), sql));
    return query.integer(0);
  }

  HistoryResult<std::string> single_text(const char* sql) {
    SqliteStatement query(db(), sql);
    if (query.step() != SQLITE_ROW) return std::unexpected(error_of(db(), sql));
    return std::string(query.text(0));
  }

  // --- Opening ---

  HistoryResult<void> prepare_layout() {
    // A version of 0 can also be a database written by something else; create_layout refuses that
    // case when it finds schema objects.
    const auto version = single_integer("PRAGMA user_version");
    if (!version) return std::unexpected(version.error());
    if (*version == 0) return create_layout();
    if (*version != kSchemaVersion) {
      return failure("the store has another layout", HistoryError::Kind::damaged);
    }
    // quick_check gives "ok" in its first row when it finds nothing wrong, and otherwise the first
    // problem it found.
    const auto check = single_text("PRAGMA quick_check");
    if (!check) return std::unexpected(check.error());
    if (*check != "ok") {
      return failure("the store failed its check: " + *check, HistoryError::Kind::damaged);
    }
    // With LIMIT 0 the probes read no rows; a probe that fails to prepare means a table or column
    // is missing.
    for (const char* probe : kLayoutProbes) {
      if (!SqliteStatement(db(), probe).ok()) {
        return failure("the store has another layout", HistoryError::Kind::damaged);
      }
    }
    // WAL mode persists in the file, but synchronous and mmap_size are set per connection, so each
    // open sets them again.
    return use_wal();
  }

  HistoryResult<void> create_layout() {
    // A user_version of 0 while schema objects exist means the file belongs to some other
    // database.
    const auto objects = single_integer("SELECT count(*) FROM sqlite_master");
    if (!objects) return std::unexpected(objects.error());
    if (*objects != 0)
      return failure("the file holds another database", HistoryError::Kind::damaged);
    // Only an empty database takes a vacuum mode.
    if (auto set = execute("PRAGMA auto_vacuum=INCREMENTAL"); !set) return set;
    // The journal mode is changed before the transaction, since WAL cannot be entered while one is
    // open.
    if (auto set = use_wal(); !set) return set;
    // Schema and user_version are committed together, so a crash before the commit leaves an empty
    // file with version 0 that the next open lays out again.
    Transaction transaction(*this);
    if (!transaction.begun()) return transaction.begun();
    if (auto created = execute(kSchema); !created) return created;
    const std::string set_version = "PRAGMA user_version=" + std::to_string(kSchemaVersion);
    if (auto set = execute(set_version.c_str()); !set) return set;
    return transaction.commit();
  }

  HistoryResult<void> use_wal() {
    const auto mode = single_text("PRAGMA journal_mode=WAL");
    if (!mode) return std::unexpected(mode.error());
    if (*mode != "wal") return failure("the store cannot use a write-ahead log");
    // Pages are read with system calls: a mapped page faults once someone truncates the file.
    for (const char* sql : {"PRAGMA synchronous=NORMAL", "PRAGMA mmap_size=0"}) {
      if (auto set = execute(sql); !set) return set;
    }
    return {};
  }

  // --- Spaces ---

  HistoryResult<std::optional<std::int64_t>> live_space(std::string_view name) {
    // The partial unique index allows at most one matching row.
    SqliteStatement select(db(), "SELECT id FROM spaces WHERE name = ? AND deleted_at IS NULL");
    select.bind(1, name);
    const int step = select.step();
    if (step == SQLITE_DONE) return std::nullopt;
    if (step != SQLITE_ROW) return std::unexpected(error_of(db(), "cannot find a space"));
    return select.integer(0);
  }

  HistoryResult<std::int64_t> live_space_or_new(std::string_view name) {
    auto found = live_space(name);
    if (!found) return std::unexpected(found.error());
    if (*found) return **found;
    SqliteStatement insert(db(), "INSERT INTO spaces(name) VALUES(?)");
    insert.bind(1, name);
    if (auto done = run(insert, "cannot add a space"); !done) return std::unexpected(done.error());
    // The rowid of the insert just run on this connection.
    return sqlite3_last_insert_rowid(db());
  }

  // A rename or a restore uses this to free a name. It touches zero or one row, and zero rows is
  // not an error.
  HistoryResult<void> mark_live_deleted(std::string_view name, std::int64_t at_ms) {
    SqliteStatement update(
        db(), "UPDATE spaces SET deleted_at = ? WHERE name = ? AND deleted_at IS NULL");
    update.bind(1, at_ms);
    update.bind(2, name);
    return run(update, "cannot mark a space deleted");
  }

  // Fails unless `space_id` is a deleted space.
  HistoryResult<void> check_deleted(std::int64_t space_id) {
    SqliteStatement select(db(), "SELECT 1 FROM spaces WHERE id = ? AND deleted_at IS NOT NULL");
    select.bind(1, space_id);
    const int step = select.step();
    if (step == SQLITE_DONE) return failure("no deleted space " + std::to_string(space_id));
    if (step != SQLITE_ROW) return std::unexpected(error_of(db(), "cannot find a deleted space"));
    return {};
  }

  // --- Versions ---

  HistoryResult<std::vector<VersionRow>> version_rows(std::int64_t space_id) {
    // Same order as newest_version and the thinning: ties on saved_at fall back to insertion
    // order.
    SqliteStatement select(db(),
                           "SELECT id, saved_at, base_id, depth FROM versions WHERE space_id = ? "
                           "ORDER BY saved_at, id");
    select.bind(1, space_id);
    std::vector<VersionRow> rows;
    int step = select.step();
    for (; step == SQLITE_ROW; step = select.step()) {
      rows.push_back(row_of(select));
    }
    if (step != SQLITE_DONE) return std::unexpected(error_of(db(), "cannot list versions"));
    return rows;
  }

  HistoryResult<std::optional<VersionRow>> newest_version(std::int64_t space_id) {
    SqliteStatement select(db(),
                           "SELECT id, saved_at, base_id, depth FROM versions WHERE space_id = ? "
                           "ORDER BY saved_at DESC, id DESC LIMIT 1");
    select.bind(1, space_id);
    const int step = select.step();
    if (step == SQLITE_DONE) return std::nullopt;
    if (step != SQLITE_ROW) return std::unexpected(error_of(db(), "cannot find a version"));
    return row_of(select);
  }

  HistoryResult<std::string> frame_of(std::int64_t id) {
    SqliteStatement select(db(), "SELECT data FROM versions WHERE id = ?");
    select.bind(1, id);
    const int step = select.step();
    if (step == SQLITE_DONE) return failure("no version " + std::to_string(id));
    if (step != SQLITE_ROW) return std::unexpected(error_of(db(), "cannot read a version"));
    return std::string(select.blob(0));
  }

  HistoryResult<std::string> decompressed(std::int64_t id, std::string_view frame,
                                          std::string_view prefix) {
    // The prefix is the text of the base; a whole frame gets an empty prefix.
    auto text = codec.decompress(frame, prefix);
    if (!text) return failure("version " + std::to_string(id) + ": " + text.error());
    return std::move(*text);
  }

  // The text of version `id`: its frames from the whole one up, each against the text before.
  HistoryResult<std::string> rebuild(std::int64_t id) {
    // The walk follows base_id from `id` down to the whole frame and collects frames newest first;
    // decoding then runs oldest first. If 7 rests on 5 and 5 on 2, the frames are [7, 5, 2]: 2
    // decodes against "", 5 against 2's text, and 7 against 5's.
    SqliteStatement select(db(), "SELECT base_id, data FROM versions WHERE id = ?");
    std::vector<std::pair<std::int64_t, std::string>> frames;
    std::optional<std::int64_t> next = id;
    while (next) {
      // The cap also stops a cycle of base_ids: with kMaxChainLength frames gathered and yet
      // another base waiting, the version fails.
      if (frames.size() == kMaxChainLength) {
        return failure("version " + std::to_string(id) + " rests on more than " +
                       std::to_string(kMaxChainLength) + " versions");
      }
      // One prepared statement serves every step of the walk, so it is reset before each new bind.
      select.reset();
      select.bind(1, *next);
      const int step = select.step();
      if (step == SQLITE_DONE) {
        return failure("version " + std::to_string(id) + " rests on version " +
                       std::to_string(*next) + ", which is missing");
      }
      if (step != SQLITE_ROW) return std::unexpected(error_of(db(), "cannot read a version"));
      // The blob is copied, because SQLite's blob pointer stays valid only until the next step or
      // reset.
      frames.emplace_back(*next, select.blob(1));
      next = select.optional_integer(0);
    }
    std::string text;
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) {
      auto rebuilt = decompressed(frame->first, frame->second, text);
      if (!rebuilt) return rebuilt;
      text = std::move(*rebuilt);
    }
    return text;
  }

  // The text of `row`, given the text of the version just before it when known.
  HistoryResult<std::string> text_after(const VersionRow& row,
                                        const std::optional<KnownText>& before) {
    // A row resting on `before` decodes once against `before`'s text, a whole row decodes against
    // nothing, and any other row needs a full rebuild.
    const bool on_before = before && row.base_id == before->id;
    if (row.base_id && !on_before) return rebuild(row.id);
    auto frame = frame_of(row.id);
    if (!frame) return std::unexpected(frame.error());
    return decompressed(row.id, *frame, on_before ? std::string_view(before->text) : "");
  }

  HistoryResult<Encoded> encode(std::string_view text, const std::optional<KnownText>& base) {
    const auto compressed = [&](std::string_view prefix) -> HistoryResult<std::string> {
      auto frame = codec.compress(text, prefix);
      if (!frame) return failure(frame.error());
      return std::move(*frame);
    };
    // The next version is stored whole when there is no base, when the base text is empty, or when
    // the base's depth is out of range or already kMaxDepth; this caps every chain at
    // kMaxChainLength frames.
    if (!base || base->text.empty() || base->depth < 0 || base->depth >= kMaxDepth) {
      auto whole = compressed("");
      if (!whole) return std::unexpected(whole.error());
      return Encoded{std::move(*whole), std::nullopt, 0};
    }
    auto delta = compressed(base->text);
    if (!delta) return std::unexpected(delta.error());
    // With the factor of 32: for a 32000-byte text, a 900-byte delta gives 28800, which is not
    // above 32000, so the delta is kept without compressing the whole. A 1200-byte delta gives
    // 38400, so the whole is compressed as well and wins if it is no larger.
    if (delta->size() * kSurelySmallerDelta > text.size()) {
      auto whole = compressed("");
      if (!whole) return std::unexpected(whole.error());
      if (whole->size() <= delta->size()) return Encoded{std::move(*whole), std::nullopt, 0};
    }
    return Encoded{std::move(*delta), base->id, base->depth + 1};
  }

  // The newest version of `space_id` with its text and plain text, from `latest` when it holds
  // them. A newest version that cannot be rebuilt is taken as none: the next is stored whole.
  HistoryResult<std::optional<Latest>> newest_text(std::int64_t space_id) {
    auto newest = newest_version(space_id);
    if (!newest) return std::unexpected(newest.error());
    if (!*newest) return std::nullopt;
    // A cache hit is moved out and `latest` is cleared; record puts it back only on success, so
    // after a failure the next record rebuilds.
    if (latest && latest->space_id == space_id && latest->version_id == (*newest)->id) {
      auto cached = std::move(latest);
      latest.reset();
      return cached;
    }
    auto text = rebuild((*newest)->id);
    // A failed rebuild, whether from a damaged chain or from a store error, yields none: the new
    // version is then stored whole and its words count against "".
    if (!text) return std::nullopt;
    SpaceText plain = space_text(*text);
    return Latest{space_id,         (*newest)->id,         (*newest)->depth,
                  std::move(*text), std::move(plain.text), plain.document};
  }

  // The words `next` adds and removes against `previous`: read from a small edit of Document JSON
  // directly, or else from both plain texts. Sets what `next` is known to be.
  static WordChanges words_since(std::optional<Latest>& previous, Latest& next) {
    // The fast path leaves next.plain unset; it is worked out lazily when next becomes `previous`
    // on a later record.
    if (previous && previous->document) {
      if (auto words = word_changes_within_one_text(previous->text, next.text)) {
        next.document = true;
        return *words;
      }
    }
    SpaceText extracted = space_text(next.text);
    next.plain = std::move(extracted.text);
    next.document = extracted.document;
    // The first version counts every word as added.
    if (!previous) return word_changes("", *next.plain);
    if (!previous->plain) previous->plain = plain_text(previous->text);
    return word_changes(*previous->plain, *next.plain);
  }

  HistoryResult<bool> record(std::string_view name, std::string_view text, std::int64_t at_ms) {
    const auto space_id = live_space_or_new(name);
    if (!space_id) return std::unexpected(space_id.error());
    auto previous = newest_text(*space_id);
    if (!previous) return std::unexpected(previous.error());
    // The same text stores no row and gives false, but the cache is restored for the next call.
    if (*previous && (*previous)->text == text) {
      latest = std::move(*previous);
      return false;
    }
    Latest next{*space_id, 0, 0, std::string(text), std::nullopt, false};
    const WordChanges words = words_since(*previous, next);
    std::optional<KnownText> base;
    if (*previous) {
      // The previous text is moved into the base only after words_since has used it, so this order
      // is required.
      base = KnownText{(*previous)->version_id, (*previous)->depth, std::move((*previous)->text)};
      auto newest = newest_version(*space_id);
      // saved_at never goes below the newest one, so a clock that has stepped back cannot order
      // the new row before it. With the newest at 1000 and at_ms 900, the row is saved at 1000,
      // and its larger id keeps it newest.
      if (newest && *newest) at_ms = std::max(at_ms, (*newest)->saved_at);
    }
    auto encoded = encode(text, base);
    if (!encoded) return std::unexpected(encoded.error());

    SqliteStatement insert(db(),
                           "INSERT INTO versions(space_id, saved_at, size, words_added, "
                           "words_removed, base_id, depth, data) VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    insert.bind(1, *space_id);
    insert.bind(2, at_ms);
    insert.bind(3, static_cast<std::int64_t>(text.size()));
    insert.bind(4, static_cast<std::int64_t>(words.added));
    insert.bind(5, static_cast<std::int64_t>(words.removed));
    insert.bind(6, encoded->base_id);
    insert.bind(7, encoded->depth);
    insert.bind_blob(8, encoded->data);
    if (auto done = run(insert, "cannot record a version"); !done) {
      return std::unexpected(done.error());
    }
    // The cache describes the new row only after the insert has succeeded.
    next.version_id = sqlite3_last_insert_rowid(db());
    next.depth = encoded->depth;
    latest = std::move(next);
    return true;
  }

  // --- Thinning ---

  HistoryResult<void> update_encoding(std::int64_t id, const Encoded& encoded) {
    SqliteStatement update(db(),
                           "UPDATE versions SET base_id = ?, depth = ?, data = ? WHERE id = ?");
    update.bind(1, encoded.base_id);
    update.bind(2, encoded.depth);
    update.bind_blob(3, encoded.data);
    update.bind(4, id);
    return run(update, "cannot store a version anew");
  }

  HistoryResult<void> update_depth(std::int64_t id, std::int64_t depth) {
    SqliteStatement update(db(), "UPDATE versions SET depth = ? WHERE id = ?");
    update.bind(1, depth);
    update.bind(2, id);
    return run(update, "cannot store a version anew");
  }

  HistoryResult<void> update_words(std::int64_t id, const WordChanges& words) {
    SqliteStatement update(db(),
                           "UPDATE versions SET words_added = ?, words_removed = ? WHERE id = ?");
    update.bind(1, static_cast<std::int64_t>(words.added));
    update.bind(2, static_cast<std::int64_t>(words.removed));
    update.bind(3, id);
    return run(update, "cannot store a version anew");
  }

  HistoryResult<void> delete_version(std::int64_t id) {
    SqliteStatement erase(db(), "DELETE FROM versions WHERE id = ?");
    erase.bind(1, id);
    return run(erase, "cannot drop a version");
  }

  // Brings a kept version that follows dropped ones onto the kept version before it (or makes
  // it whole), and counts its words against that one.
  HistoryResult<std::int64_t> carry_over(const VersionRow& row, const std::string& text,
                                         const std::optional<KnownText>& previous,
                                         bool predecessor_dropped) {
    // `consistent` means the row already rests on the previous kept version at the right depth, so
    // nothing needs storing anew. A whole row only has its depth set to 0; any other row is
    // encoded again against `previous`, or whole when there is none. The depth returned is the
    // stored one, which is what the next kept row checks against.
    std::int64_t depth = row.depth;
    const bool consistent =
        previous ? row.base_id == previous->id && depth == previous->depth + 1 : false;
    if (!row.base_id) {
      depth = 0;
      if (row.depth != 0) {
        if (auto done = update_depth(row.id, 0); !done) return std::unexpected(done.error());
      }
    } else if (!consistent) {
      auto encoded = encode(text, previous);
      if (!encoded) return std::unexpected(encoded.error());
      if (auto done = update_encoding(row.id, *encoded); !done)
        return std::unexpected(done.error());
      depth = encoded->depth;
    }
    // After a drop, the word counts are taken against the previous kept version, or against ""
    // when no version is kept before this one.
    if (predecessor_dropped) {
      const std::string before = previous ? plain_text(previous->text) : std::string();
      if (auto done = update_words(row.id, word_changes(before, plain_text(text))); !done) {
        return std::unexpected(done.error());
      }
    }
    return depth;
  }

  // Drops the versions of one space (`rows`, oldest first) not `kept`, storing anew each kept
  // version whose frames rested on a dropped one. A version that no longer rebuilds goes too.
  HistoryResult<void> drop_versions(const std::vector<VersionRow>& rows, std::vector<bool> kept) {
    // The index of the first dropped row; when there is none, nothing changes.
    const auto first = static_cast<std::size_t>(std::ranges::find(kept, false) - kept.begin());
    if (first == rows.size()) return {};
    // The index of the last dropped row. For kept [T, F, T, F, T, T], first is 1 and last_dropped
    // is 3.
    std::size_t last_dropped =
        rows.size() - 1 -
        static_cast<std::size_t>(std::find(kept.rbegin(), kept.rend(), false) - kept.rbegin());

    std::optional<KnownText> previous;  // the kept version before the one at hand
    std::optional<KnownText> before;    // the version just before the one at hand
    // Rows before `first` stay as they are. The text of the row just before `first` is the base
    // for re-encoding; if it fails to rebuild, the kept rows that follow are stored whole.
    if (first > 0) {
      if (auto text = rebuild(rows[first - 1].id)) {
        previous = KnownText{rows[first - 1].id, rows[first - 1].depth, std::move(*text)};
        before = previous;
      }
    }
    bool predecessor_dropped = false;
    for (std::size_t i = first; i < rows.size(); ++i) {
      const VersionRow& row = rows[i];
      const bool settled =
          row.base_id ? previous && row.base_id == previous->id && row.depth == previous->depth + 1
                      : row.depth == 0;
      // Past the last drop, a settled row whose predecessor was kept rests only on unchanged rows,
      // and so do the rows after it. In the example, row 4 is still handled, since row 3 was
      // dropped, and row 5 stops the loop if it is settled.
      if (i > last_dropped && settled && !predecessor_dropped) break;
      auto text = text_after(row, before);
      // A row that no longer rebuilds joins the drop set, and `before` is cleared so that the next
      // row falls back to a full rebuild, which also fails if that row rests on this one.
      if (!text) {
        kept[i] = false;
        last_dropped = std::max(last_dropped, i);
        before.reset();
        predecessor_dropped = true;
        continue;
      }
      if (!kept[i]) {
        // The dropped row's text stays in `before`, so a kept row resting on it decodes once;
        // carry_over then moves it onto `previous`.
        before = KnownText{row.id, row.depth, std::move(*text)};
        predecessor_dropped = true;
        continue;
      }
      auto depth = carry_over(row, *text, previous, predecessor_dropped);
      if (!depth) return std::unexpected(depth.error());
      previous = KnownText{row.id, *depth, std::move(*text)};
      before = previous;
      predecessor_dropped = false;
    }
    // Rows are deleted only after every kept row has been stored anew, because storing anew still
    // reads the frames of dropped rows.
    for (std::size_t i = 0; i < rows.size(); ++i) {
      if (kept[i]) continue;
      if (auto done = delete_version(rows[i].id); !done) return done;
    }
    return {};
  }

  HistoryResult<void> forget_expired_deleted(std::int64_t now_ms) {
    // Versions go before their spaces. The cutoff is now_ms - kKeepDeletedMs: a space deleted
    // earlier than that is forgotten.
    for (const char* sql :
         {"DELETE FROM versions WHERE space_id IN "
          "(SELECT id FROM spaces WHERE deleted_at IS NOT NULL AND deleted_at < ?)",
          "DELETE FROM spaces WHERE deleted_at IS NOT NULL AND deleted_at < ?"}) {
      SqliteStatement erase(db(), sql);
      erase.bind(1, now_ms - kKeepDeletedMs);
      if (auto done = run(erase, "cannot forget deleted spaces"); !done) return done;
    }
    return {};
  }

  HistoryResult<std::vector<std::pair<std::int64_t, bool>>> all_spaces() {
    SqliteStatement select(db(), "SELECT id, deleted_at IS NOT NULL FROM spaces");
    std::vector<std::pair<std::int64_t, bool>> spaces;
    int step = select.step();
    for (; step == SQLITE_ROW; step = select.step()) {
      spaces.emplace_back(select.integer(0), select.integer(1) != 0);
    }
    if (step != SQLITE_DONE) return std::unexpected(error_of(db(), "cannot list spaces"));
    return spaces;
  }

  HistoryResult<void> thin_by_age(std::int64_t now_ms) {
    const auto spaces = all_spaces();
    if (!spaces) return std::unexpected(spaces.error());
    for (const auto& [space_id, deleted] : *spaces) {
      const auto rows = version_rows(space_id);
      if (!rows) return std::unexpected(rows.error());
      std::vector<std::int64_t> times;
      for (const auto& row : *rows) times.push_back(row.saved_at);
      // versions_kept decides from the saved_at times, oldest first, from now and from whether the
      // space is deleted.
      if (auto done = drop_versions(*rows, versions_kept(times, now_ms, deleted)); !done) {
        return done;
      }
    }
    return {};
  }

  HistoryResult<std::uint64_t> stored_bytes() {
    const auto bytes = single_integer("SELECT COALESCE(SUM(length(data)), 0) FROM versions");
    if (!bytes) return std::unexpected(bytes.error());
    return static_cast<std::uint64_t>(*bytes);
  }

  // The oldest versions whose data, dropped, bring the store within its cap, by space.
  HistoryResult<std::map<std::int64_t, std::vector<std::int64_t>>> oldest_over_cap(
      std::uint64_t total) {
    // All versions are walked oldest first across every space, and each is chosen until the
    // remaining bytes are within the cap. With a cap of 100, a total of 160 and oldest frames of
    // 30 and 40 bytes, the remainder goes to 130 and then 90, so two versions are chosen.
    SqliteStatement select(db(),
                           "SELECT id, space_id, length(data) FROM versions ORDER BY saved_at, id");
    std::map<std::int64_t, std::vector<std::int64_t>> chosen;
    std::uint64_t left = total;
    int step = select.step();
    for (; left > size_cap && step == SQLITE_ROW; step = select.step()) {
      chosen[select.integer(1)].push_back(select.integer(0));
      // std::min keeps `left` from wrapping below zero.
      left -= std::min(left, static_cast<std::uint64_t>(select.integer(2)));
    }
    // The loop may stop on SQLITE_ROW once the cap is reached, so that case is not an error.
    if (step != SQLITE_DONE && step != SQLITE_ROW) {
      return std::unexpected(error_of(db(), "cannot list versions"));
    }
    return chosen;
  }

  // Storing a version anew can make it larger, so this goes on until the store is within its cap;
  // every round drops at least one version.
  HistoryResult<void> thin_to_cap() {
    for (;;) {
      const auto total = stored_bytes();
      if (!total) return std::unexpected(total.error());
      if (*total <= size_cap) return {};
      const auto chosen = oldest_over_cap(*total);
      if (!chosen) return std::unexpected(chosen.error());
      // An empty choice means no version is left to drop.
      if (chosen->empty()) return {};
      for (const auto& [space_id, ids] : *chosen) {
        const auto rows = version_rows(space_id);
        if (!rows) return std::unexpected(rows.error());
        std::vector<bool> kept;
        // A row is kept unless its id is among those chosen for its space.
        for (const auto& row : *rows) kept.push_back(std::ranges::find(ids, row.id) == ids.end());
        if (auto done = drop_versions(*rows, std::move(kept)); !done) return done;
      }
    }
  }
};

HistoryStore::HistoryStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HistoryStore::HistoryStore(HistoryStore&&) noexcept = default;
HistoryStore& HistoryStore::operator=(HistoryStore&&) noexcept = default;
HistoryStore::~HistoryStore() = default;

HistoryResult<HistoryStore> HistoryStore::open(const fs::path& file, std::uint64_t size_cap) {
  if (auto checked = check_regular_or_missing(file); !checked) {
    return std::unexpected(checked.error());
  }
  auto impl = std::make_unique<Impl>();
  impl->size_cap = size_cap;
  sqlite3* db = nullptr;
  // NOFOLLOW refuses a path that is a symbolic link. NOMUTEX leaves the connection unserialized by
  // SQLite, so calls on one HistoryStore must not overlap across threads.
  const int opened = sqlite3_open_v2(
      file.c_str(), &db,
      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
      nullptr);
  // The handle is taken before checking the result, because SQLite can hand back a handle even on
  // failure; error_of reads its message and the unique_ptr then closes it.
  impl->connection.reset(db);
  if (opened != SQLITE_OK) return std::unexpected(error_of(db, "cannot open the store"));
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  if (auto prepared = impl->prepare_layout(); !prepared) {
    return std::unexpected(prepared.error());
  }
  return HistoryStore(std::move(impl));
}

HistoryResult<bool> HistoryStore::record(std::string_view name, std::string_view text,
                                         std::int64_t at_ms) {
  // An oversized text is refused before any transaction begins.
  if (text.size() > kMaxVersionBytes) return failure("the text is too large to keep");
  Impl::Transaction transaction(*impl_);
  if (!transaction.begun()) return std::unexpected(transaction.begun().error());
  auto recorded = impl_->record(name, text, at_ms);
  // The transaction's destructor rolls back the failed record and clears the cache.
  if (!recorded) return recorded;
  if (auto done = transaction.commit(); !done) return std::unexpected(done.error());
  return recorded;
}

HistoryResult<std::vector<VersionSummary>> HistoryStore::versions(std::string_view name) {
  // Newest first. A deleted or unknown name gives an empty list, not an error.
  SqliteStatement select(impl_->db(),
                         "SELECT v.id, v.saved_at, v.size, v.words_added, v.words_removed "
                         "FROM versions v JOIN spaces s ON s.id = v.space_id "
                         "WHERE s.name = ? AND s.deleted_at IS NULL "
                         "ORDER BY v.saved_at DESC, v.id DESC");
  select.bind(1, name);
  std::vector<VersionSummary> versions;
  int step = select.step();
  for (; step == SQLITE_ROW; step = select.step()) {
    versions.push_back({select.integer(0), select.integer(1),
                        static_cast<std::uint64_t>(select.integer(2)),
                        static_cast<std::uint64_t>(select.integer(3)),
                        static_cast<std::uint64_t>(select.integer(4))});
  }
  if (step != SQLITE_DONE) return std::unexpected(error_of(impl_->db(), "cannot list versions"));
  return versions;
}

HistoryResult<std::string> HistoryStore::version_text(std::int64_t id) {
  // Rebuilds any version by id, whether its space is live or deleted, without a transaction.
  return impl_->rebuild(id);
}

HistoryResult<void> HistoryStore::rename(std::string_view from, std::string_view to,
                                         std::int64_t at_ms) {
  // Without this, marking `to` deleted would delete `from` itself.
  if (from == to) return {};
  Impl::Transaction transaction(*impl_);
  if (!transaction.begun()) return transaction.begun();
  // A live space already named `to` is marked deleted first so that the unique index allows the
  // rename; its versions stay among the deleted.
  if (auto done = impl_->mark_live_deleted(to, at_ms); !done) return done;
  SqliteStatement update(impl_->db(),
                         "UPDATE spaces SET name = ? WHERE name = ? AND deleted_at IS NULL");
  update.bind(1, to);
  update.bind(2, from);
  if (auto done = impl_->run(update, "cannot rename a space"); !done) return done;
  return transaction.commit();
}

HistoryResult<void> HistoryStore::mark_deleted(std::string_view name,
                                               std::optional<std::string_view> last_text,
                                               std::int64_t at_ms) {
  Impl::Transaction transaction(*impl_);
  if (!transaction.begun()) return transaction.begun();
  // The last text becomes the newest version of the deleted space; a text that is too large is
  // skipped instead of failing the deletion.
  if (last_text && last_text->size() <= kMaxVersionBytes) {
    if (auto recorded = impl_->record(name, *last_text, at_ms); !recorded) {
      return std::unexpected(recorded.error());
    }
  }
  if (auto done = impl_->mark_live_deleted(name, at_ms); !done) return done;
  return transaction.commit();
}

HistoryResult<std::vector<DeletedSpace>> HistoryStore::deleted_spaces() {
  // The inner join leaves out deleted spaces without versions; the size is the size of the newest
  // version.
  SqliteStatement select(impl_->db(),
                         "SELECT s.id, s.name, s.deleted_at, v.size FROM spaces s "
                         "JOIN versions v ON v.id = (SELECT id FROM versions WHERE space_id = s.id "
                         "ORDER BY saved_at DESC, id DESC LIMIT 1) "
                         "WHERE s.deleted_at IS NOT NULL ORDER BY s.deleted_at DESC, s.id DESC");
  std::vector<DeletedSpace> spaces;
  int step = select.step();
  for (; step == SQLITE_ROW; step = select.step()) {
    spaces.push_back({select.integer(0), std::string(select.text(1)), select.integer(2),
                      static_cast<std::uint64_t>(select.integer(3))});
  }
  if (step != SQLITE_DONE) {
    return std::unexpected(error_of(impl_->db(), "cannot list deleted spaces"));
  }
  return spaces;
}

HistoryResult<std::string> HistoryStore::deleted_text(std::int64_t space_id) {
  if (auto deleted = impl_->check_deleted(space_id); !deleted) {
    return std::unexpected(deleted.error());
  }
  const auto newest = impl_->newest_version(space_id);
  if (!newest) return std::unexpected(newest.error());
  if (!*newest) return failure("the deleted space " + std::to_string(space_id) + " has no text");
  return impl_->rebuild((*newest)->id);
}

HistoryResult<void> HistoryStore::restore_deleted(std::int64_t space_id, std::string_view name,
                                                  std::int64_t at_ms) {
  Impl::Transaction transaction(*impl_);
  if (!transaction.begun()) return transaction.begun();
  if (auto deleted = impl_->check_deleted(space_id); !deleted) return deleted;
  // Any live space already holding `name` is marked deleted before the restored space takes that
  // name.
  if (auto done = impl_->mark_live_deleted(name, at_ms); !done) return done;
  SqliteStatement update(impl_->db(), "UPDATE spaces SET name = ?, deleted_at = NULL WHERE id = ?");
  update.bind(1, name);
  update.bind(2, space_id);
  if (auto done = impl_->run(update, "cannot restore a space"); !done) return done;
  return transaction.commit();
}

HistoryResult<void> HistoryStore::forget(std::int64_t space_id) {
  Impl::Transaction transaction(*impl_);
  if (!transaction.begun()) return transaction.begun();
  if (auto deleted = impl_->check_deleted(space_id); !deleted) return deleted;
  // Versions go first and then the space row, inside the same transaction.
  for (const char* sql :
       {"DELETE FROM versions WHERE space_id = ?", "DELETE FROM spaces WHERE id = ?"}) {
    SqliteStatement erase(impl_->db(), sql);
    erase.bind(1, space_id);
    if (auto done = impl_->run(erase, "cannot forget a space"); !done) return done;
  }
  return transaction.commit();
}

HistoryResult<void> HistoryStore::thin(std::int64_t now_ms) {
  {
    Impl::Transaction transaction(*impl_);
    if (!transaction.begun()) return transaction.begun();
    if (auto done = impl_->forget_expired_deleted(now_ms); !done) return done;
    if (auto done = impl_->thin_by_age(now_ms); !done) return done;
    if (auto done = impl_->thin_to_cap(); !done) return done;
    if (auto done = impl_->execute("DELETE FROM spaces WHERE NOT EXISTS (SELECT 1 FROM versions "
                                   "WHERE space_id = spaces.id)");
        !done) {
      return done;
    }
    if (auto done = transaction.commit(); !done) return done;
  }
  // Thinning may have stored anew, re-depthed or deleted the cached row, so the cache is cleared
  // after the commit as well.
  impl_->latest.reset();
  // The vacuum runs outside the transaction and hands the pages freed by the deletions back to the
  // file system.
  return impl_->execute("PRAGMA incremental_vacuum");
}

HistoryResult<std::uint64_t> HistoryStore::stored_bytes() {
  // The sum of the frame lengths, the same figure thin_to_cap compares with the cap.
  return impl_->stored_bytes();
}

}  // namespace vellumar
