#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "app/app_settings.hpp"
#include "bridge/call_batch.hpp"
#include "bundle/page_bundle.hpp"
#include "platform/desktop.hpp"
#include "platform/known_folders.hpp"
#include "platform/main_window.hpp"
#include "platform/single_instance.hpp"
#include "platform/thread_with_stack.hpp"
#include "services/dispatcher.hpp"
#include "services/path_scope.hpp"
#include "services/settings_store.hpp"
#include "services/space_history.hpp"
#include "services/space_search.hpp"
#include "services/stale_temporaries.hpp"
#include "support/log.hpp"

namespace {

using namespace vellumar;

constexpr int kFatalExitStatus = 101;
constexpr std::size_t kSettingsThreadStack = 8 * 1024 * 1024;
// A write still running keeps its temporary file for far less than this.
constexpr std::chrono::minutes kStaleTemporaryAge{10};

std::optional<AppSettings> assemble_settings() {
  std::optional<AppSettings> settings;
  auto assembled =
      run_on_thread_with_stack(kSettingsThreadStack, [&] { settings = assemble_app_settings(); });
  if (!assembled) return std::nullopt;
  return settings;
}

// The window's services: the pages from the bundle, their calls answered by the dispatcher.
WindowServices window_services(const PageBundle& bundle, const Dispatcher& dispatcher,
                               Desktop& desktop) {
  return {
      .page_file = [&bundle](std::string_view url_path) -> Result<PageFile> {
        auto served = bundle.serve(url_path);
        if (!served) return fail(std::move(served.error()));
        return PageFile{std::move(served->content_type), std::move(served->bytes)};
      },
      .answer = [&dispatcher](
                    BridgeMessage message) { return answer_batch(dispatcher, std::move(message)); },
      .desktop = desktop,
  };
}

Handover this_start(int argc, char** argv) {
  Handover handover{{argv, argv + argc}, {}};
  std::error_code error;
  handover.working_directory = std::filesystem::current_path(error).string();
  return handover;
}

bool automation_requested() {
  const char* value = std::getenv("VELLUMAR_AUTOMATION");
  return value != nullptr && std::string(value) == "1";
}

// The services in the order they start: the single-instance guard first, so that a second
// start hands over and ends before it opens anything; then the link opener, the settings store
// and the file service. Once the window is up, a worker clears what interrupted writes left, the
// search index starts to catch up with the Spaces folder and the history opens its store.
Result<void> run(const AppSettings& settings, const Handover& handover) {
  std::jthread sweeper;
  auto runtime_dir = runtime_directory(settings.app_id);
  if (!runtime_dir) return fail(runtime_dir.error());
  SingleInstanceGuard guard(*runtime_dir);
  auto role = guard.start(handover, [](const Handover&) {
    log::debug("a second start handed over its command line; nothing to do");
  });
  if (!role) return fail(role.error());
  if (*role == InstanceRole::Secondary) return {};

  const KnownFolders folders = known_folders(settings.app_id);
  const auto desktop = make_desktop();
  SettingsStore store(folders.app_data);
  const PathScope scope(folders.documents, folders.app_data);
  const auto spaces_folder = folders.documents / "Vellumar" / "Spaces";
  SpaceSearch search(spaces_folder, folders.app_cache / "search-index.sqlite");
  SpaceHistory history(spaces_folder, folders.app_data / "history.sqlite");
  const Dispatcher dispatcher(scope, store, *desktop, search, history);
  const PageBundle bundle(embedded_bundle());
  const auto after_window_shown = [&sweeper, &search, &history,
                                   written = folders_written(folders.documents, folders.app_data)] {
    sweeper = std::jthread([written] { remove_stale_temporaries(written, kStaleTemporaryAge); });
    search.start();
    history.start();
  };
  return run_main_window(settings, folders, window_services(bundle, dispatcher, *desktop),
                         automation_requested(), after_window_shown);
}

}  // namespace

int main(int argc, char** argv) {
  const auto settings = assemble_settings();
  if (!settings) {
    std::cerr << "generated application settings failed during creation\n";
    return kFatalExitStatus;
  }
  if (auto outcome = run(*settings, this_start(argc, argv)); !outcome) {
    std::cerr << "error while running application: " << outcome.error() << '\n';
    return kFatalExitStatus;
  }
  return EXIT_SUCCESS;
}
