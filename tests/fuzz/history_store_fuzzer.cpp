// The history store is a file in the application data folder that anything may damage: its bytes,
// or one stored version's frame, base and depth. Whatever it holds, opening, listing, rebuilding,
// recording and thinning must answer with a value or an error, and the versions of a space the
// damage did not touch must still rebuild to their texts.
//
// The first byte of an input picks what it is: even, the whole store file; odd, a version of a
// valid store overwritten: which one (a byte), its base (8 bytes), its depth (8 bytes) and its
// frame (the rest).
#include <sqlite3.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_folder.hpp"
#include "services/history_store.hpp"

namespace {

namespace fs = std::filesystem;
using vellumar::HistoryStore;
using vellumar::fuzzing::require;

constexpr std::int64_t kNow = 1'800'000'000'000;

std::string doc(const std::string& words) {
  return R"({"type":"doc","content":[{"type":"paragraph","content":[{"type":"text","text":")" +
         words + R"("}]}]})";
}

const std::vector<std::string>& other_texts() {
  static const std::vector<std::string> texts = {doc("left alone"), doc("left alone still"),
                                                 doc("left alone at last")};
  return texts;
}

std::string bytes_of(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const fs::path& file, std::string_view bytes) {
  for (const char* suffix : {"-wal", "-shm", "-journal"}) fs::remove(file.string() + suffix);
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A valid store: the space "Fuzzed" with a chain of versions, and "Other" beside it.
const std::string& template_store(const fs::path& folder) {
  static const std::string bytes = [&] {
    const fs::path file = folder / "template.sqlite";
    {
      auto store = HistoryStore::open(file);
      require(store.has_value());
      std::string words = "one two three";
      for (int i = 0; i < 6; ++i) {
        words += " more" + std::to_string(i);
        require(store->record("Fuzzed", doc(words), kNow + i).value_or(false));
      }
      for (std::size_t i = 0; i < other_texts().size(); ++i) {
        require(store->record("Other", other_texts()[i], kNow + 10 + static_cast<std::int64_t>(i))
                    .value_or(false));
      }
    }
    return bytes_of(file);
  }();
  return bytes;
}

std::int64_t integer_at(std::string_view bytes) {
  std::int64_t value = 0;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

// Overwrites one version of "Fuzzed" with what the input gives.
void damage_version(const fs::path& file, std::string_view input) {
  constexpr std::size_t kHeader = 1 + 8 + 8;
  if (input.size() < kHeader) return;
  sqlite3* db = nullptr;
  require(sqlite3_open(file.c_str(), &db) == SQLITE_OK);
  sqlite3_stmt* update = nullptr;
  require(sqlite3_prepare_v2(db,
                             "UPDATE versions SET base_id = ?, depth = ?, data = ? WHERE id = "
                             "(SELECT v.id FROM versions v JOIN spaces s ON s.id = v.space_id "
                             "WHERE s.name = 'Fuzzed' ORDER BY v.id LIMIT 1 OFFSET ?)",
                             -1, &update, nullptr) == SQLITE_OK);
  const std::int64_t base = integer_at(input.substr(1));
  if (base % 7 == 0) {
    sqlite3_bind_null(update, 1);
  } else {
    sqlite3_bind_int64(update, 1, base % 16);
  }
  sqlite3_bind_int64(update, 2, integer_at(input.substr(9)));
  const std::string_view frame = input.substr(kHeader);
  sqlite3_bind_blob(update, 3, frame.data(), static_cast<int>(frame.size()), SQLITE_STATIC);
  sqlite3_bind_int(update, 4, static_cast<unsigned char>(input[0]) % 6);
  require(sqlite3_step(update) == SQLITE_DONE);
  sqlite3_finalize(update);
  sqlite3_close(db);
}

std::vector<std::int64_t> version_ids(const fs::path& file) {
  std::vector<std::int64_t> ids;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT id FROM versions", -1, &select, nullptr) == SQLITE_OK) {
      while (sqlite3_step(select) == SQLITE_ROW) ids.push_back(sqlite3_column_int64(select, 0));
    }
    sqlite3_finalize(select);
  }
  sqlite3_close(db);
  return ids;
}

// Every operation answers; "Other" is intact when the damage was to one version only.
void exercise(const fs::path& file, bool other_intact) {
  auto store = HistoryStore::open(file);
  if (!store) return;
  for (const auto id : version_ids(file)) (void)store->version_text(id);
  for (const char* name : {"Fuzzed", "Other"}) {
    const auto versions = store->versions(name);
    if (!versions) continue;
    for (const auto& version : *versions) (void)store->version_text(version.id);
  }
  if (other_intact) {
    const auto versions = store->versions("Other");
    require(versions.has_value() && versions->size() == other_texts().size());
    for (std::size_t i = 0; i < versions->size(); ++i) {
      const auto text = store->version_text((*versions)[versions->size() - 1 - i].id);
      require(text.has_value() && *text == other_texts()[i]);
    }
  }
  const std::string next = doc("a new text after the damage");
  const auto recorded = store->record("Fuzzed", next, kNow + 100);
  if (recorded && *recorded) {
    const auto versions = store->versions("Fuzzed");
    require(versions.has_value() && !versions->empty());
    const auto text = store->version_text(versions->front().id);
    require(text.has_value() && *text == next);
  }
  (void)store->deleted_spaces();
  (void)store->thin(kNow + 100);
  (void)store->thin(kNow + 200LL * 24 * 60 * 60 * 1000);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const fs::path folder = vellumar::fuzzing::fuzz_folder("vellumar-history-fuzz");
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const fs::path file = folder / "history.sqlite";
  const bool whole_file = (data[0] & 1) == 0;
  if (whole_file) {
    write_bytes(file, input.substr(1));
  } else {
    write_bytes(file, template_store(folder));
    damage_version(file, input.substr(1));
  }
  exercise(file, !whole_file);
  return 0;
}
