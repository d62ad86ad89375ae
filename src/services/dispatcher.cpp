/*
 * Maps operation names to handlers that read their arguments through Arguments, call the file,
 * search, history, desktop and settings services, and turn each outcome into JSON or an error
 * text. Handlers hold the services by reference, so those must outlive the Dispatcher. Handlers
 * that change files tell search and history only after the change succeeded. call finds the
 * handler and runs it under run_guarded, so any thrown std::exception becomes a failed Result
 * prefixed with the operation name; a failed piece or commit also abandons its piece write.
 */
#include "services/dispatcher.hpp"

#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "services/file_service.hpp"
#include "services/file_status_json.hpp"
#include "services/search_answer_json.hpp"
#include "services/url_policy.hpp"
#include "support/error_text.hpp"

namespace vellumar {

namespace files {

// Found by nlohmann::json through argument-dependent lookup.
static void to_json(nlohmann::json& out, const DirEntry& entry) {
  out = {{"name", entry.name}, {"isFile", entry.is_file}, {"isDirectory", entry.is_directory}};
}

static void to_json(nlohmann::json& out, const FileStatus& status) {
  out = file_status_json(status);
}

}  // namespace files

static void to_json(nlohmann::json& out, const VersionSummary& version) {
  out = {{"id", version.id},
         {"savedAt", version.saved_at_ms},
         {"size", version.size},
         {"wordsAdded", version.words_added},
         {"wordsRemoved", version.words_removed}};
}

static void to_json(nlohmann::json& out, const DeletedSpace& space) {
  out = {{"id", space.id},
         {"name", space.name},
         {"deletedAt", space.deleted_at_ms},
         {"size", space.size}};
}

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The spaces a search lists at most, the best first.
constexpr std::size_t kSearchHitsShown = 100;

// A service outcome as the page sees it: the value as JSON, null for none.
template <class T>
Result<json> reply(Result<T> result) {
  // The failure text passes through unchanged; call adds the operation name later.
  if (!result) return fail(std::move(result.error()));
  // Operations with no value answer null, so every success still yields JSON.
  if constexpr (std::is_void_v<T>) {
    return json(nullptr);
  } else {
    return json(std::move(*result));
  }
}

// A handler for an operation that takes nothing but the scoped `path` argument.
template <class Service>
auto on_path(const PathScope& scope, Service service) {
  // The scope is captured by reference and must outlive the handler; the service is copied into
  // it.
  return
      [&scope, service](const Arguments& args) { return reply(service(args.path(scope, "path"))); };
}

std::string join_parts(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    // Empty parts add no separator, so {"a", "", "b"} joins to "a/b", and a list of empty strings
    // gives an empty string.
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined;
}

// The number in argument `id` that names a version or a deleted space.
std::int64_t history_id(const Arguments& args) {
  const auto id = args.count("id");
  // count already refused negatives; this bound keeps the cast exact, so 2^63 is refused while
  // 2^63-1 passes.
  if (id > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
    throw ArgumentError("'id' is out of range");
  }
  return static_cast<std::int64_t>(id);
}

// The version of its file that a write may replace: the optional argument `expected`.
std::optional<platform::FileVersion> expected_version(const Arguments& args) {
  // A missing argument gives nullopt; a present one of any JSON type goes to
  // file_version_from_json.
  return args.has("expected") ? file_version_from_json(args.value("expected")) : std::nullopt;
}

// Runs a handler so that no exception leaves the dispatcher.
template <class Handler>
Result<json> run_guarded(const Handler& handler, const json& args) {
  // This is refused before any handler runs, so each handler gets a JSON object.
  if (!args.is_object()) return fail("arguments must be a JSON object");
  try {
    // ArgumentError, including the failures that checked throws, and any other std::exception
    // become a failed Result here.
    return handler(Arguments(args));
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}

}  // namespace

Dispatcher::Dispatcher(const PathScope& scope, SettingsStore& store, Desktop& desktop,
                       SpaceSearch& search, SpaceHistory& history) {
  // Handlers that capture this reach piece_writes_, where the page's id ties begin_write,
  // write_piece, commit_write and abandon_write together.
  handlers_ = {
      {"exists", on_path(scope, files::exists)},
      {"mkdir", on_path(scope, files::make_directory)},
      {"read_dir", on_path(scope, files::read_directory)},
      {"stat", on_path(scope, files::stat)},
      {"read_text_file",
       [&scope, &history](const Arguments& args) -> Result<json> {
         const auto path = args.path(scope, "path");
         // Search is not told of reads; only history hears of them, and only for paths it names as
         // spaces.
         auto text = files::read_text_file(path);
         if (!text) return fail(std::move(text.error()));
         // A space's text as the page finds it, before any edit of its own: what it was when this
         // program never wrote it, or another program's version.
         if (history.space_name(path)) history.file_read(path, *text);
         return json(std::move(*text));
       }},
      {"write_backup",
       [&scope](const Arguments& args) -> Result<json> {
         const auto path = args.path(scope, "path");
         auto backup = files::write_backup(path, args.string("contents"));
         if (!backup) return fail(std::move(backup.error()));
         // The reply is only the backup's file name, without its folder.
         return backup->filename().string();
       }},
      {"create",
       [&scope, &search, &history](const Arguments& args) {
         const auto path = args.path(scope, "path");
         // Search and history hear of the file only once it exists, and history records its text
         // as empty.
         auto created = reply(files::create_file(path));
         if (created) {
           search.file_written(path);
           history.text_written(path, "");
         }
         return created;
       }},
      {"remove",
       [&scope, &search, &history](const Arguments& args) {
         const auto path = args.path(scope, "path");
         // The history keeps a removed space's last text, read just before it goes.
         std::optional<std::string> last_text;
         if (history.space_name(path)) {
           // A read failure leaves last_text empty and does not stop the removal.
           if (auto text = files::read_text_file(path)) last_text = std::move(*text);
         }
         auto removed = reply(files::remove_file(path));
         if (removed) {
           search.file_removed(path);
           history.file_removed(path, std::move(last_text));
         }
         return removed;
       }},
      {"write_text_file",
       [&scope, &search, &history](const Arguments& args) -> Result<json> {
         const auto path = args.path(scope, "path");
         auto contents = args.string("contents");
         // contents is passed without being moved, because history takes it after the write.
         auto written = files::write_text_file(path, contents, expected_version(args));
         if (!written) return fail(std::move(written.error()));
         // Search hears of every successful write, history only of paths it names as spaces.
         search.file_written(path);
         // The history keeps the very text written, whatever is written after it.
         if (history.space_name(path)) history.text_written(path, std::move(contents));
         return json(std::move(*written));
       }},
      {"begin_write",
       [this, &scope](const Arguments& args) {
         const auto path = args.path(scope, "path");
         const auto expected = expected_version(args);
         // The id the page chose names this write in the calls that follow.
         return reply(piece_writes_.begin(args.string("id"), path, expected));
       }},
      {"write_piece",
       [this](const Arguments& args) {
         const auto id = args.string("id");
         // count refuses a missing or negative index before piece_writes_ sees it.
         const auto index = args.count("index");
         return reply(piece_writes_.append(id, index, args.string("contents")));
       }},
      {"commit_write",
       [this, &search, &history](const Arguments& args) -> Result<json> {
         const auto id = args.string("id");
         // commit gives back the path as well as the status, since only the id names the write in
         // this call.
         const auto written = piece_writes_.commit(id, args.count("pieces"));
         if (!written) return fail(written.error());
         search.file_written(written->path);
         // History gets the new version, not the text, which this handler never holds whole.
         history.file_written(written->path, written->status.version);
         return json(files::status_of(written->status));
       }},
      {"abandon_write",
       [this](const Arguments& args) -> Result<json> {
         // The call answers null whatever abandon does with the id.
         piece_writes_.abandon(args.string("id"));
         return json(nullptr);
       }},
      {"rename",
       [&scope, &search, &history](const Arguments& args) {
         const auto from = args.path(scope, "oldPath");
         const auto to = args.path(scope, "newPath");
         // Both paths are scoped before anything moves; search and history follow only a
         // successful rename.
         auto renamed = reply(files::rename_file(from, to));
         if (renamed) {
           search.file_renamed(from, to);
           history.file_renamed(from, to);
         }
         return renamed;
       }},
      {"resolve_directory",
       [&scope](const Arguments& args) -> Result<json> {
         // directory takes the same names as baseDir and answers with the folder the scope gives
         // for it.
         const BaseDir base = checked(parse_base_dir(args.string("directory")));
         return scope.directory(base).string();
       }},
      {"join",
       [](const Arguments& args) -> Result<json> { return join_parts(args.strings("paths")); }},
      {"reveal_item_in_dir",
       [&scope, &desktop](const Arguments& args) {
         const auto paths = args.strings("paths");
         // Only a one-element list passes; strings has already refused an empty one.
         if (paths.size() != 1) throw ArgumentError("expected exactly one path in 'paths'");
         // check_revealable decides what may be shown, and its error ends the call through
         // checked.
         return reply(desktop.reveal_item(checked(scope.check_revealable(paths.front()))));
       }},
      {"open_url",
       [&desktop](const Arguments& args) {
         const auto url = args.string("url");
         // A refused URL never reaches the desktop.
         if (!is_openable_url(url)) {
           throw ArgumentError("refused to open " + in_quotes(url) +
                               ": only http, https, mailto and tel addresses are opened");
         }
         return reply(desktop.open_url(url));
       }},
      {"search_spaces",
       [&search](const Arguments& args) -> Result<json> {
         // At most kSearchHitsShown hits are asked for, and search_answer_json shapes them.
         return search_answer_json(checked(search.search(args.string("query"), kSearchHitsShown)));
       }},
      {"refresh_search_index",
       [&search](const Arguments&) -> Result<json> {
         // Any value from reconcile is dropped; the call answers null.
         search.reconcile();
         return json(nullptr);
       }},
      {"history_versions",
       [&scope, &history](const Arguments& args) {
         return reply(history.versions(args.path(scope, "path")));
       }},
      {"history_version_text",
       [&history](const Arguments& args) { return reply(history.version_text(history_id(args))); }},
      {"deleted_spaces", [&history](const Arguments&) { return reply(history.deleted_spaces()); }},
      {"restore_deleted_space",
       [&scope, &search, &history](const Arguments& args) -> Result<json> {
         // The id is read before the path, so a bad id is the error reported.
         const auto id = history_id(args);
         const auto path = args.path(scope, "path");
         const auto restored = history.restore_deleted(id, path);
         if (!restored) return fail(restored.error());
         search.file_written(path);
         return json(files::status_of(*restored));
       }},
      {"forget_deleted_space",
       [&history](const Arguments& args) {
         return reply(history.forget_deleted(history_id(args)));
       }},
      {"store_load",
       [&store](const Arguments& args) { return reply(store.load(args.string("path"))); }},
      {"store_get",
       [&store](const Arguments& args) -> Result<json> {
         const int handle = args.store_handle();
         // A key with no value answers null rather than failing; a bad handle or a failed get
         // still ends the call through checked.
         return checked(store.get(handle, args.string("key"))).value_or(nullptr);
       }},
      {"store_set",
       [&store](const Arguments& args) {
         // store_handle range-checks rid before the key is read.
         const int handle = args.store_handle();
         const auto key = args.string("key");
         return reply(store.set(handle, key, args.value("value")));
       }},
      {"store_save",
       [&store](const Arguments& args) { return reply(store.save(args.store_handle())); }},
  };
}

Result<json> Dispatcher::call(std::string_view op, const json& args) const {
  const auto handler = handlers_.find(op);
  // An unknown name fails before any argument is looked at and gets no operation prefix.
  if (handler == handlers_.end()) return fail("unknown operation " + in_quotes(op));
  auto result = run_guarded(handler->second, args);
  if (!result) {
    // A failed write_piece or commit_write abandons its piece write before the error is returned.
    refused(op, args);
    return fail(std::string(op) + ": " + result.error());
  }
  return result;
}

void Dispatcher::refused(std::string_view op, const json& args) const {
  // Other operations, non-object arguments and ids that are not strings leave piece writes alone.
  if ((op != "write_piece" && op != "commit_write") || !args.is_object()) return;
  const auto id = args.find("id");
  if (id != args.end() && id->is_string()) piece_writes_.abandon(id->get_ref<const std::string&>());
}

}  // namespace vellumar
