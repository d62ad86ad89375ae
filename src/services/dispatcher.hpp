#pragma once

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/desktop.hpp"
#include "services/arguments.hpp"
#include "services/path_scope.hpp"
#include "services/piece_writes.hpp"
#include "services/settings_store.hpp"
#include "services/space_history.hpp"
#include "services/space_search.hpp"
#include "support/result.hpp"

namespace vellumar {

// Maps a bridge operation name to its handler. Handlers read and check their arguments, call the
// service and return the JSON result. Safe to call from several threads at once. The scope,
// store, desktop, search and history must outlive the dispatcher.
class Dispatcher {
 public:
  Dispatcher(const PathScope& scope, SettingsStore& store, Desktop& desktop, SpaceSearch& search,
             SpaceHistory& history);

  // The outcome of operation `op`; the error text begins with the operation's name.
  Result<nlohmann::json> call(std::string_view op, const nlohmann::json& args) const;

  // Hears of a call that failed, here or before it reached the dispatcher (a text beside it that
  // did not check out): a refused piece or commit ends its write, so that no later commit puts
  // the file in place without a piece.
  void refused(std::string_view op, const nlohmann::json& args) const;

 private:
  using Handler = std::function<Result<nlohmann::json>(const Arguments& args)>;
  // Safe to use from several threads; `refused` ends writes through a const dispatcher.
  mutable files::PieceWrites piece_writes_;
  std::map<std::string, Handler, std::less<>> handlers_;
};

}  // namespace vellumar
