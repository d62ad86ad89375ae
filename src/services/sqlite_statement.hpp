/*
 * Wraps one prepared statement for its lifetime. The caller binds parameters, steps until
 * SQLITE_DONE, then resets before binding again. Views returned by text and blob point into
 * SQLite's memory and hold only until the next step, reset or finalisation.
 */
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace vellumar {

// One prepared SQLite statement, finalised when it goes. Bound texts and blobs are not copied:
// they must outlive the statement's steps.
class SqliteStatement {
 public:
  SqliteStatement(sqlite3* db, const char* sql) {
    // On failure SQLite leaves statement_ null, and the code is kept for ok() and step().
    prepared_ = sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr);
  }
  // Finalising a null statement does nothing, so a failed prepare is released without a special
  // case.
  ~SqliteStatement() { sqlite3_finalize(statement_); }
  SqliteStatement(const SqliteStatement&) = delete;
  SqliteStatement& operator=(const SqliteStatement&) = delete;

  bool ok() const { return prepared_ == SQLITE_OK; }

  void bind(int index, std::string_view text) {
    // Passing the size keeps embedded zero bytes. SQLITE_STATIC is why the bound text must outlive
    // the steps.
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  }
  void bind_blob(int index, std::string_view bytes) {
    sqlite3_bind_blob(statement_, index, bytes.data(), static_cast<int>(bytes.size()),
                      SQLITE_STATIC);
  }
  void bind(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
  void bind(int index, std::optional<std::int64_t> value) {
    if (value) {
      bind(index, *value);
    } else {
      sqlite3_bind_null(statement_, index);
    }
  }

  void reset() {
    sqlite3_reset(statement_);
    // Clearing the bindings after the reset makes every parameter null again, so a value left over
    // from an earlier use is never sent.
    sqlite3_clear_bindings(statement_);
  }

  // SQLITE_ROW, SQLITE_DONE or an error code; SQLITE_ERROR when the statement did not prepare.
  int step() { return ok() ? sqlite3_step(statement_) : SQLITE_ERROR; }

  std::int64_t integer(int column) const { return sqlite3_column_int64(statement_, column); }
  std::optional<std::int64_t> optional_integer(int column) const {
    // integer() returns 0 for NULL, so the column type is checked to tell the two apart.
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    return integer(column);
  }
  std::string_view text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // SQLite returns a null pointer for a NULL value; that becomes an empty view.
    return {bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
  }
  std::string_view blob(int column) const {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(statement_, column));
    return {bytes ? bytes : "", static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
  int prepared_;
};

}  // namespace vellumar
