#include "platform/main_window.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "bridge/page_script.hpp"
#include "platform/gtk/bridge.hpp"
#include "platform/gtk/glib_handles.hpp"
#include "platform/gtk/scheme_handler.hpp"
#include "platform/gtk/script_dialogs.hpp"
#include "platform/gtk/window_look.hpp"
#include "services/url_policy.hpp"
#include "support/log.hpp"
#include "support/scoped_environment.hpp"

namespace vellumar {
namespace {

using gtk::Bridge;
using gtk::GErrorPtr;
using gtk::GObjectPtr;

constexpr const char* kAutomationName = "vellumar";

using UserScriptPtr = Owned<WebKitUserScript*, webkit_user_script_unref>;
using ApplicationInfoPtr = Owned<WebKitApplicationInfo*, webkit_application_info_unref>;
// Answers false when the page's work failed and the user is to be asked before closing.
constexpr const char* kBeforeCloseScript =
    "return typeof window.vellumarBeforeClose !== 'function' || await "
    "window.vellumarBeforeClose();";
// Asks the user; answers whether the window may close.
constexpr const char* kConfirmCloseScript =
    "return typeof window.vellumarConfirmClose !== 'function' || window.vellumarConfirmClose();";
// A page that neither calls the host nor gets an answer for this long while the window waits to
// close is taken to be stuck: saving a large space calls the host several times a second.
constexpr auto kStuckPageSilence = std::chrono::seconds(5);

// Whether a finished script call answered exactly `false`.
bool answered_false(WebKitWebView* view, GAsyncResult* result, const char* what) {
  GError* raw_error = nullptr;
  const GObjectPtr<JSCValue> answer(
      webkit_web_view_call_async_javascript_function_finish(view, result, &raw_error));
  const GErrorPtr error(raw_error);
  if (error) {
    log::error(std::string(what) + ": " + error->message);
    return false;
  }
  return jsc_value_is_boolean(answer.get()) && !jsc_value_to_boolean(answer.get());
}

GObjectPtr<WebKitWebContext> create_web_context(const KnownFolders& folders) {
  const std::string data_dir = (folders.app_data / "webview").string();
  const std::string cache_dir = folders.app_cache.string();
  GObjectPtr<WebKitWebsiteDataManager> data_manager(webkit_website_data_manager_new(
      "base-data-directory", data_dir.c_str(), "base-cache-directory", cache_dir.c_str(), nullptr));
  GObjectPtr<WebKitWebContext> context(
      webkit_web_context_new_with_website_data_manager(data_manager.get()));
  webkit_web_context_set_cache_model(context.get(), WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  return context;
}

GObjectPtr<WebKitUserContentManager> create_content_manager() {
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  const std::string allowed = std::string(kPageOrigin) + "/*";
  const char* allow_list[] = {allowed.c_str(), nullptr};
  const std::string source(kPageScript);
  const UserScriptPtr script(
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
  webkit_user_content_manager_add_script(content.get(), script.get());
  return content;
}

GObjectPtr<WebKitSettings> create_view_settings() {
  GObjectPtr<WebKitSettings> settings(webkit_settings_new());
  // The pages are documents with no animation-heavy content: software rendering and no WebGL
  // halve the memory the web processes take.
  webkit_settings_set_hardware_acceleration_policy(settings.get(),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  webkit_settings_set_enable_webgl(settings.get(), FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
  if (log::debug_enabled()) {
    webkit_settings_set_enable_developer_extras(settings.get(), TRUE);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings.get(), TRUE);
  }
  return settings;
}

// A program run from the build tree finds its icons in the folder the build puts beside it.
void add_build_tree_icons(GtkIconTheme* theme) {
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    log::debug("cannot locate the executable for its icons: " + error.message());
    return;
  }
  const std::string icons = (executable.parent_path() / "icons").string();
  gtk_icon_theme_append_search_path(theme, icons.c_str());
}

// The desktop entry and the installed icons carry the application id, so the window's icon
// name is that id too.
void show_icon(GtkWindow* window, const std::string& app_id) {
  GtkIconTheme* theme = gtk_icon_theme_get_default();
  if (!gtk_icon_theme_has_icon(theme, app_id.c_str())) add_build_tree_icons(theme);
  gtk_window_set_icon_name(window, app_id.c_str());
}

class MainWindow {
 public:
  MainWindow(const AppSettings& settings, GObjectPtr<WebKitWebContext> context,
             const WindowServices& services, bool allow_automation)
      : settings_(settings), services_(services), context_(std::move(context)) {
    gtk::register_page_scheme(context_.get(), services);
    if (allow_automation) {
      webkit_web_context_set_automation_allowed(context_.get(), TRUE);
      g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started),
                       this);
    }
    auto content = create_content_manager();
    auto view_settings = create_view_settings();
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                         "user-content-manager", content.get(), "settings",
                                         view_settings.get(), "is-controlled-by-automation",
                                         allow_automation ? TRUE : FALSE, nullptr));
    bridge_ = std::make_unique<Bridge>(content.get(), view_, services.answer);
    g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view_, "create", G_CALLBACK(on_create), nullptr);
    g_signal_connect(view_, "close", G_CALLBACK(on_view_close), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    create_window();
  }

  ~MainWindow() {
    for (guint source : signal_sources_) g_source_remove(source);
    if (close_wait_) close_wait_->window = nullptr;
    dismiss_close_question();
  }

  void run(const std::function<void()>& on_shown) {
    on_shown_ = on_shown;
    const std::string start = std::string(kPageOrigin) + "/";
    webkit_web_view_load_uri(view_, start.c_str());
    gtk_widget_show_all(window_);
    gtk_window_present(GTK_WINDOW(window_));
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
      signal_sources_.push_back(g_unix_signal_add(signal, on_quit_signal, this));
    }
    gtk_main();
  }

 private:
  // A close in progress, held by the page's pending answer; `window` is null once the window has
  // gone.
  struct CloseWait {
    MainWindow* window;
    Bridge::Clock::time_point started;
    // The page is asking the user about work that failed.
    bool asking = false;
  };
  using SharedCloseWait = std::shared_ptr<CloseWait>;

  void create_window() {
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_widget_set_name(window_, settings_.main_window.label.c_str());
    gtk_window_set_title(GTK_WINDOW(window_), settings_.main_window.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window_), settings_.main_window.width,
                                settings_.main_window.height);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
    gtk::apply_window_look(GTK_WINDOW(window_), view_);
    gtk::show_script_dialogs_in(view_, GTK_WINDOW(window_), settings_.main_window.title);
    g_signal_connect(window_, "map-event", G_CALLBACK(on_first_map), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete_event), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  }

  // Lets the pages write pending work, however long a large space takes, then closes the window.
  // When that work failed, the page asks the user first, and the window stays if the user says so.
  // Asked to close again while the page is still at work, the window asks whether to close
  // before the work is done; it closes at once when the page is stuck, or when the page is asking
  // about failed work already.
  void request_close() {
    if (window_ == nullptr) return;
    if (!close_wait_) {
      close_wait_ = std::make_shared<CloseWait>(CloseWait{this, Bridge::Clock::now()});
      call_page(kBeforeCloseScript, on_before_close_done);
      return;
    }
    if (close_wait_->asking || page_seems_stuck()) {
      log::error("closing without waiting for the page");
      close_now();
      return;
    }
    ask_to_close_while_saving();
  }

  bool page_seems_stuck() const {
    const auto last_sign = std::max(close_wait_->started, bridge_->last_activity());
    return Bridge::Clock::now() - last_sign >= kStuckPageSilence;
  }

  void ask_to_close_while_saving() {
    if (close_question_ != nullptr) return;
    close_question_ = gtk::create_message_dialog(
        GTK_WINDOW(window_), PageDialogKind::Confirm, kCloseWhileSavingQuestion,
        close_while_saving_wording(settings_.main_window.title));
    g_signal_connect(close_question_, "response", G_CALLBACK(on_close_question_answered), this);
    gtk_widget_show_all(close_question_);
  }

  void dismiss_close_question() {
    if (close_question_ != nullptr) gtk_widget_destroy(std::exchange(close_question_, nullptr));
  }

  static void on_close_question_answered(GtkDialog*, gint response, gpointer self) {
    auto* window = static_cast<MainWindow*>(self);
    window->dismiss_close_question();
    if (response == GTK_RESPONSE_ACCEPT) {
      log::error("closing before the page has saved, as the user chose");
      window->close_now();
    }
  }

  // Calls the page; `done` receives the close in progress as a SharedCloseWait it owns.
  void call_page(const char* script, GAsyncReadyCallback done) {
    webkit_web_view_call_async_javascript_function(view_, script, -1, nullptr, nullptr, nullptr,
                                                   nullptr, done, new SharedCloseWait(close_wait_));
  }

  void close_now() {
    dismiss_close_question();
    if (window_ == nullptr) return;
    gtk_widget_destroy(std::exchange(window_, nullptr));
  }

  // Ends the close in progress: closes the window, or keeps it when `stay`.
  static void end_close(const CloseWait& wait, bool stay) {
    MainWindow* window = wait.window;
    if (window == nullptr) return;
    window->close_wait_.reset();
    if (!stay) window->close_now();
  }

  static void on_before_close_done(GObject* view, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<SharedCloseWait> wait(static_cast<SharedCloseWait*>(data));
    const bool work_failed = answered_false(WEBKIT_WEB_VIEW(view), result,
                                            "the page did not finish its work before closing");
    MainWindow* window = (*wait)->window;
    if (window != nullptr) window->dismiss_close_question();
    if (work_failed && window != nullptr && window->window_ != nullptr) {
      // The user takes the time the decision needs.
      (*wait)->asking = true;
      window->call_page(kConfirmCloseScript, on_confirm_close_done);
      return;
    }
    end_close(**wait, false);
  }

  static void on_confirm_close_done(GObject* view, GAsyncResult* result, gpointer data) {
    const std::unique_ptr<SharedCloseWait> wait(static_cast<SharedCloseWait*>(data));
    const bool stay =
        answered_false(WEBKIT_WEB_VIEW(view), result, "the page could not ask before closing");
    end_close(**wait, stay);
  }

  // What can wait is done once the window is on screen: loading the icon at every size the theme
  // has takes longer than drawing the empty window.
  static gboolean on_first_map(GtkWidget* widget, GdkEvent*, gpointer self) {
    auto* window = static_cast<MainWindow*>(self);
    g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(on_first_map), self);
    log::debug("window shown");
    show_icon(GTK_WINDOW(widget), window->settings_.app_id);
    window->on_shown_();
    return FALSE;
  }

  static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<MainWindow*>(self)->request_close();
    return TRUE;
  }

  static void on_view_close(WebKitWebView*, gpointer self) {
    static_cast<MainWindow*>(self)->request_close();
  }

  static gboolean on_quit_signal(gpointer self) {
    static_cast<MainWindow*>(self)->request_close();
    return G_SOURCE_CONTINUE;
  }

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED) {
      log::debug(std::string("page loaded: ") + webkit_web_view_get_uri(view));
    }
  }

  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) {
    return nullptr;  // the program has one window
  }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const std::string uri =
        webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const bool user_link_click = webkit_navigation_action_get_navigation_type(action) ==
                                     WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
                                 webkit_navigation_action_is_user_gesture(action);
    switch (decide_navigation(uri, user_link_click)) {
      case NavigationDecision::Allow:
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
          webkit_policy_decision_ignore(decision);
        } else {
          webkit_policy_decision_use(decision);
        }
        break;
      case NavigationDecision::OpenExternally:
        webkit_policy_decision_ignore(decision);
        if (auto opened = static_cast<MainWindow*>(self)->services_.desktop.open_url(uri);
            !opened) {
          log::error(opened.error());
        }
        break;
      case NavigationDecision::Refuse:
        log::debug("refused navigation to " + uri);
        webkit_policy_decision_ignore(decision);
        break;
    }
    return TRUE;
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session,
                                    gpointer self) {
    auto* window = static_cast<MainWindow*>(self);
    const ApplicationInfoPtr info(webkit_application_info_new());
    webkit_application_info_set_name(info.get(), kAutomationName);
    guint64 major = 0, minor = 0, micro = 0;
    std::sscanf(window->settings_.version.c_str(), "%lu.%lu.%lu", &major, &minor, &micro);
    webkit_application_info_set_version(info.get(), major, minor, micro);
    webkit_automation_session_set_application_info(session, info.get());
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), self);
  }

  static WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer self) {
    return static_cast<MainWindow*>(self)->view_;
  }

  const AppSettings& settings_;
  const WindowServices& services_;
  GObjectPtr<WebKitWebContext> context_;
  WebKitWebView* view_ = nullptr;
  GtkWidget* window_ = nullptr;
  std::unique_ptr<Bridge> bridge_;
  std::vector<guint> signal_sources_;
  SharedCloseWait close_wait_;
  // The question asked when the window is asked to close again while the page saves.
  GtkWidget* close_question_ = nullptr;
  std::function<void()> on_shown_;
};

// The window is drawn without GL (the view paints in software), yet GTK and WebKit set up
// Mesa's software GL in the process as they start, which costs tens of megabytes. These turn
// that off while they start; the web processes, which need EGL, and the programs the host opens
// all start later and inherit the environment as it was.
const ScopedEnvironment::Values kStartWithoutGl = {
    {"GDK_GL", "disable"},
    {"__EGL_VENDOR_LIBRARY_FILENAMES", ""},
};

// Opens the display and creates the web context, the two steps that set up GL if allowed to.
GObjectPtr<WebKitWebContext> start_without_gl(const KnownFolders& folders) {
  const ScopedEnvironment without_gl(kStartWithoutGl);
  if (!gtk_init_check(nullptr, nullptr)) return {};
  return create_web_context(folders);
}

}  // namespace

Result<void> run_main_window(const AppSettings& settings, const KnownFolders& folders,
                             const WindowServices& services, bool allow_automation,
                             const std::function<void()>& on_shown) {
  // The program name is the window's app id on Wayland and its WM_CLASS name on X11.
  g_set_prgname(settings.app_id.c_str());
  auto context = start_without_gl(folders);
  if (!context) return fail("cannot open the display");
  // The window's X11 class is the application id as well. GDK derives a capitalised class from
  // the program name when it starts, so the class is set after that.
  gdk_set_program_class(settings.app_id.c_str());
  MainWindow window(settings, std::move(context), services, allow_automation);
  window.run(on_shown);
  return {};
}

}  // namespace vellumar
