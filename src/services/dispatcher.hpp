#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "services/desktop.hpp"
#include "services/path_scope.hpp"
#include "services/result.hpp"
#include "services/settings_store.hpp"
#include "services/space_search.hpp"

namespace vellumar {

// Maps a bridge operation name to its handler. Handlers read and check their arguments, call the
// service and return the JSON result. Safe to call from several threads at once. The scope,
// store, desktop and search must outlive the dispatcher.
class Dispatcher {
 public:
  Dispatcher(const PathScope& scope, SettingsStore& store, Desktop& desktop, SpaceSearch& search);

  Result<nlohmann::json> call(std::string_view op, const nlohmann::json& args) const;

  // One call, `{"op": ..., "args": {...}}` as JSON text, answered as JSON text.
  Result<std::string> handle_message(std::string_view message) const;

  // A bridge message: a JSON list of calls, answered in order with a JSON list holding
  // `{"value": ...}` or `{"error": "..."}` for each. The pages send calls made together in one
  // message, so a burst of calls costs one round trip between the processes.
  Result<std::string> handle_batch(std::string_view message) const;

 private:
  Result<std::string> handle_request(const nlohmann::json& request) const;

  using Handler = std::function<Result<nlohmann::json>(const nlohmann::json& args)>;
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace vellumar
