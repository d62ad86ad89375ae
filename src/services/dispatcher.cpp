#include "services/dispatcher.hpp"

#include <algorithm>
#include <exception>
#include <limits>
#include <type_traits>
#include <utility>

#include "services/file_service.hpp"
#include "services/search_answer_json.hpp"
#include "services/url_policy.hpp"

namespace vellumar {

namespace files {

// Found by nlohmann::json through argument-dependent lookup.
static void to_json(nlohmann::json& out, const DirEntry& entry) {
  out = {{"name", entry.name},
         {"isFile", entry.is_file},
         {"isDirectory", entry.is_directory},
         {"isSymlink", entry.is_symlink}};
}

static void to_json(nlohmann::json& out, const FileStatus& status) {
  out = {{"mtime", status.mtime_ms ? nlohmann::json(*status.mtime_ms) : nlohmann::json(nullptr)},
         {"size", status.size},
         {"isFile", status.is_file},
         {"isDirectory", status.is_directory}};
}

}  // namespace files

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The spaces a search lists at most, the best first.
constexpr std::size_t kSearchHitsShown = 100;

std::string in_quotes(std::string_view text) {
  return "'" + std::string(text) + "'";
}

// A service outcome as the page sees it: the value as JSON, null for none.
template <class T>
Result<json> reply(Result<T> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  if constexpr (std::is_void_v<T>) {
    return json(nullptr);
  } else {
    return json(std::move(*result));
  }
}

Result<std::string> string_arg(const json& args, std::string_view name) {
  const auto found = args.find(name);
  if (found == args.end() || !found->is_string()) {
    return fail("missing string argument " + in_quotes(name));
  }
  return found->get<std::string>();
}

Result<int> store_handle_arg(const json& args) {
  const auto found = args.find("rid");
  if (found == args.end() || !found->is_number_integer()) {
    return fail("missing integer argument 'rid'");
  }
  const bool fits = found->is_number_unsigned()
                        ? found->get<std::uint64_t>() <= std::numeric_limits<int>::max()
                        : std::in_range<int>(found->get<std::int64_t>());
  if (!fits) return fail("argument 'rid' is not a store handle");
  return found->get<int>();
}

Result<std::vector<std::string>> strings_arg(const json& args, std::string_view name) {
  const auto found = args.find(name);
  const bool well_formed = found != args.end() && found->is_array() && !found->empty() &&
                           std::ranges::all_of(*found, &json::is_string);
  if (!well_formed) {
    return fail("missing argument " + in_quotes(name) + ": a non-empty list of strings");
  }
  return found->get<std::vector<std::string>>();
}

Result<BaseDir> base_dir_arg(const json& args) {
  if (!args.contains("baseDir")) return BaseDir::Document;
  const auto name = string_arg(args, "baseDir");
  if (!name) return std::unexpected(name.error());
  return parse_base_dir(*name);
}

Result<fs::path> path_arg(const PathScope& scope, const json& args, std::string_view name) {
  const auto base = base_dir_arg(args);
  if (!base) return std::unexpected(base.error());
  const auto relative = string_arg(args, name);
  if (!relative) return std::unexpected(relative.error());
  return scope.resolve(*relative, *base);
}

// A handler for an operation on the one scoped `path` argument.
template <class Operation>
auto on_path(const PathScope& scope, Operation operation) {
  return [&scope, operation](const json& args) -> Result<json> {
    const auto path = path_arg(scope, args, "path");
    if (!path) return std::unexpected(path.error());
    return operation(*path, args);
  };
}

// A handler for an operation that takes nothing but the scoped `path` argument.
template <class Service>
auto on_path_only(const PathScope& scope, Service service) {
  return on_path(scope,
                 [service](const fs::path& path, const json&) { return reply(service(path)); });
}

Result<json> write_text_file(const fs::path& path, const json& args) {
  const auto contents = string_arg(args, "contents");
  if (!contents) return std::unexpected(contents.error());
  return reply(files::write_text_file(path, *contents));
}

std::string join_parts(const std::vector<std::string>& parts) {
  std::string joined;
  for (const auto& part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return joined;
}

// A handler for a file operation that, once it succeeded, tells the search about the file.
template <class Handler>
auto followed_by_search(const PathScope& scope, SpaceSearch& search,
                        void (SpaceSearch::*tell)(const fs::path&), Handler handler) {
  return [&scope, &search, tell, handler](const json& args) -> Result<json> {
    auto result = handler(args);
    if (result) (search.*tell)(*path_arg(scope, args, "path"));
    return result;
  };
}

// Runs a handler so that no exception leaves the dispatcher.
template <class Handler>
Result<json> run_guarded(const Handler& handler, const json& args) {
  if (!args.is_object()) return fail("arguments must be a JSON object");
  try {
    return handler(args);
  } catch (const std::exception& error) {
    return fail(error.what());
  }
}

struct Request {
  std::string op;
  json args;
};

Result<json> parse_message(std::string_view message) {
  try {
    return json::parse(message);
  } catch (const json::parse_error& error) {
    return fail(std::string("invalid message: ") + error.what());
  }
}

Result<Request> read_request(const json& request) {
  if (!request.is_object()) return fail("invalid message: not a JSON object");
  const auto op = request.find("op");
  if (op == request.end() || !op->is_string()) return fail("invalid message: no string 'op'");
  const auto args = request.find("args");
  if (args == request.end()) return Request{op->get<std::string>(), json::object()};
  if (!args->is_object()) return fail("invalid message: 'args' is not a JSON object");
  return Request{op->get<std::string>(), *args};
}

}  // namespace

Dispatcher::Dispatcher(const PathScope& scope, SettingsStore& store, Desktop& desktop,
                       SpaceSearch& search) {
  handlers_ = {
      {"exists", on_path_only(scope, files::exists)},
      {"mkdir", on_path_only(scope, files::make_directory)},
      {"read_dir", on_path_only(scope, files::read_directory)},
      {"stat", on_path_only(scope, files::stat)},
      {"read_text_file", on_path_only(scope, files::read_text_file)},
      {"write_text_file", followed_by_search(scope, search, &SpaceSearch::file_written,
                                             on_path(scope, write_text_file))},
      {"create", followed_by_search(scope, search, &SpaceSearch::file_written,
                                    on_path_only(scope, files::create_file))},
      {"remove", followed_by_search(scope, search, &SpaceSearch::file_removed,
                                    on_path_only(scope, files::remove_file))},
      {"rename",
       [&scope, &search](const json& args) -> Result<json> {
         const auto from = path_arg(scope, args, "oldPath");
         if (!from) return std::unexpected(from.error());
         const auto to = path_arg(scope, args, "newPath");
         if (!to) return std::unexpected(to.error());
         auto renamed = reply(files::rename_file(*from, *to));
         if (renamed) search.file_renamed(*from, *to);
         return renamed;
       }},
      {"resolve_directory",
       [&scope](const json& args) -> Result<json> {
         const auto name = string_arg(args, "directory");
         if (!name) return std::unexpected(name.error());
         const auto base = parse_base_dir(*name);
         if (!base) return std::unexpected(base.error());
         return scope.directory(*base).string();
       }},
      {"join",
       [](const json& args) -> Result<json> {
         const auto parts = strings_arg(args, "paths");
         if (!parts) return std::unexpected(parts.error());
         return join_parts(*parts);
       }},
      {"reveal_item_in_dir",
       [&scope, &desktop](const json& args) -> Result<json> {
         const auto paths = strings_arg(args, "paths");
         if (!paths) return std::unexpected(paths.error());
         if (paths->size() != 1) return fail("expected exactly one path in 'paths'");
         const auto item = scope.check_revealable(paths->front());
         if (!item) return std::unexpected(item.error());
         return reply(desktop.reveal_item(*item));
       }},
      {"open_url",
       [&desktop](const json& args) -> Result<json> {
         const auto url = string_arg(args, "url");
         if (!url) return std::unexpected(url.error());
         if (!is_openable_url(*url)) {
           return fail("refused to open " + in_quotes(*url) +
                       ": only http, https, mailto and tel addresses are opened");
         }
         return reply(desktop.open_url(*url));
       }},
      {"search_spaces",
       [&search](const json& args) -> Result<json> {
         const auto query = string_arg(args, "query");
         if (!query) return std::unexpected(query.error());
         const auto answer = search.search(*query, kSearchHitsShown);
         if (!answer) return std::unexpected(answer.error());
         return search_answer_json(*answer);
       }},
      {"refresh_search_index",
       [&search](const json&) -> Result<json> {
         search.reconcile();
         return json(nullptr);
       }},
      {"store_load",
       [&store](const json& args) -> Result<json> {
         const auto file_name = string_arg(args, "path");
         if (!file_name) return std::unexpected(file_name.error());
         return reply(store.load(*file_name));
       }},
      {"store_get",
       [&store](const json& args) -> Result<json> {
         const auto handle = store_handle_arg(args);
         if (!handle) return std::unexpected(handle.error());
         const auto key = string_arg(args, "key");
         if (!key) return std::unexpected(key.error());
         auto value = store.get(*handle, *key);
         if (!value) return std::unexpected(std::move(value.error()));
         return std::move(*value).value_or(nullptr);
       }},
      {"store_set",
       [&store](const json& args) -> Result<json> {
         const auto handle = store_handle_arg(args);
         if (!handle) return std::unexpected(handle.error());
         const auto key = string_arg(args, "key");
         if (!key) return std::unexpected(key.error());
         const auto value = args.find("value");
         if (value == args.end()) return fail("missing argument 'value'");
         return reply(store.set(*handle, *key, *value));
       }},
      {"store_save",
       [&store](const json& args) -> Result<json> {
         const auto handle = store_handle_arg(args);
         if (!handle) return std::unexpected(handle.error());
         return reply(store.save(*handle));
       }},
  };
}

Result<json> Dispatcher::call(std::string_view op, const json& args) const {
  const auto handler = handlers_.find(op);
  if (handler == handlers_.end()) return fail("unknown operation " + in_quotes(op));
  auto result = run_guarded(handler->second, args);
  if (!result) return fail(std::string(op) + ": " + result.error());
  return result;
}

Result<std::string> Dispatcher::handle_request(const json& message) const {
  const auto request = read_request(message);
  if (!request) return std::unexpected(request.error());
  const auto result = call(request->op, request->args);
  if (!result) return std::unexpected(result.error());
  try {
    return result->dump();
  } catch (const std::exception& error) {
    return fail(request->op + ": cannot encode the answer: " + error.what());
  }
}

Result<std::string> Dispatcher::handle_message(std::string_view message) const {
  const auto request = parse_message(message);
  if (!request) return std::unexpected(request.error());
  return handle_request(*request);
}

Result<std::string> Dispatcher::handle_batch(std::string_view message) const {
  const auto requests = parse_message(message);
  if (!requests) return std::unexpected(requests.error());
  if (!requests->is_array()) return fail("invalid message: not a list of calls");
  std::string answers = "[";
  for (const auto& request : *requests) {
    if (answers.size() > 1) answers += ',';
    const auto answer = handle_request(request);
    answers += answer ? R"({"value":)" + *answer + "}"
                      : json{{"error", answer.error()}}.dump(-1, ' ', false,
                                                             json::error_handler_t::replace);
  }
  return answers + "]";
}

}  // namespace vellumar
