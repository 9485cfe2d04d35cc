// The application window on Linux: a GTK window holding a WebKitGTK web view
// that serves the embedded client on the application's own scheme and carries
// the command bridge. Nothing outside this file sees GTK or WebKit.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "config.h"
#include "files.h"
#include "platform/window.h"
#include "window_policy.h"

#if KESTOR_AUTOMATION
#include <cstdlib>
#endif

namespace kestor::platform {
namespace {

constexpr const char* kBridgeHandler = "kestorBridge";

struct MainWindow {
  const WindowSpec& spec;
  const AppContext& context;
  const CommandTable& commands;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
#if KESTOR_AUTOMATION
  bool view_handed_to_automation = false;
#endif
};

// The asset table is keyed by plain decoded paths; the request's path is
// percent-encoded, and a query or fragment is cut off should one get through.
std::string asset_path(const char* request_path) {
  std::string_view path = request_path ? request_path : "";
  path = path.substr(0, path.find_first_of("?#"));
  if (path.empty()) return "/";
  gchar* decoded = g_uri_unescape_string(std::string(path).c_str(), nullptr);
  // Malformed escapes or an encoded NUL: serve nothing rather than guess.
  if (!decoded) return {};
  std::string result(decoded);
  g_free(decoded);
  return result;
}

void finish_with(WebKitURISchemeRequest* request, AssetAnswer answer) {
  const std::size_t size = answer.body.size();
  auto* body = new std::string(std::move(answer.body));
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), size, [](gpointer data) { delete static_cast<std::string*>(data); }, body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, answer.content_type.c_str());
  // set_http_headers replaces whatever set_content_type recorded, so the type
  // must be in the headers as well.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
  if (!answer.content_security_policy.empty()) {
    soup_message_headers_append(headers, "Content-Security-Policy", answer.content_security_policy.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  const auto* self = static_cast<const MainWindow*>(data);
  try {
    const std::string path = asset_path(webkit_uri_scheme_request_get_path(request));
    if (path.empty()) {
      finish_with(request, {400, {}, "text/plain; charset=utf-8", "Bad Request", {}});
      return;
    }
    finish_with(request, serve_asset(self->context, path));
  } catch (const std::exception& e) {
    // Exceptions must not unwind through WebKit's C frames.
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, e.what());
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
  }
}

std::string bridge_reply(const MainWindow& self, JSCValue* message) {
  try {
    // The message holds no trace of the frame that sent it (its value lives in
    // a context of the host's own), and the view's address is that of the top
    // frame: the key carried by the call tells the page's calls apart.
    std::string text;
    if (jsc_value_is_string(message)) {
      gchar* chars = jsc_value_to_string(message);
      text = chars ? chars : "";
      g_free(chars);
    }
    const char* page = webkit_web_view_get_uri(self.view);
    const CommandResult result = answer_bridge_call(self.commands, page ? page : "", text, self.context.bridge_key);
    // A result may quote file names or system messages that are not valid
    // UTF-8; replace those bytes rather than fail the whole answer.
    return bridge_answer(result).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (const std::exception& e) {
    return bridge_answer(CommandResult(Error{std::string("Erreur interne du pont : ") + e.what()}))
        .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
}

// Runs on the main thread, where GTK delivers the page's messages, so the
// commands run one at a time in arrival order.
gboolean on_bridge_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer data) {
  const std::string answer = bridge_reply(*static_cast<const MainWindow*>(data), message);
  JSCValue* value = jsc_value_new_string(jsc_value_get_context(message), answer.c_str());
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(value);
  return TRUE;
}

const char* request_uri(WebKitURIRequest* request) {
  const char* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
  return uri ? uri : "";
}

void open_outside(const char* uri) {
  if (auto opened = open_external_url(uri, system_file_services()); !opened) {
    std::fprintf(stderr, "%s\n", opened.error().c_str());
  }
}

// Navigations of the window and of its frames reach this signal alike: it
// tells no frame from another. The top frame is therefore also held back by
// its response (below) and by the address it commits (on_main_frame_load).
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // A blob of the application may fill a frame, never the window.
    auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
    if (is_app_address(request_uri(webkit_response_policy_decision_get_request(response)))) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const std::string uri = request_uri(webkit_navigation_action_get_request(action));
  const auto request =
      type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? NavigationRequest::NewWindow : NavigationRequest::InPlace;
  switch (judge_navigation(uri, request)) {
  case NavigationVerdict::Load:
    webkit_policy_decision_use(decision);
    break;
  case NavigationVerdict::OpenOutside:
    webkit_policy_decision_ignore(decision);
    open_outside(uri.c_str());
    break;
  case NavigationVerdict::Refuse:
    webkit_policy_decision_ignore(decision);
    break;
  }
  return TRUE;
}

// about:blank and about:srcdoc load with no response to judge, so a top frame
// sent there is only seen once it has committed. Nothing of the application
// is left in it then: the window goes back to its start page.
void on_main_frame_load(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  const char* uri = webkit_web_view_get_uri(view);
  if (is_app_address(uri ? uri : "")) return;
  webkit_web_view_load_uri(view, static_cast<const MainWindow*>(data)->spec.start_url.c_str());
}

WebKitUserContentManager* make_user_content(MainWindow& self) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (const std::string& source : self.context.injected_scripts) {
    WebKitUserScript* script = webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                      WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  // The handler must be connected before registration so that no message can
  // arrive unanswered.
  g_signal_connect(content, "script-message-with-reply-received::kestorBridge", G_CALLBACK(on_bridge_message), &self);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler, nullptr);
  return content;
}

Status make_folders(const WindowSpec& spec) {
  for (const std::string& folder : {spec.data_folder, spec.cache_folder}) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Error{"dossier " + folder + " impossible à créer : " + ec.message()};
  }
  return success();
}

WebKitWebContext* make_web_context(MainWindow& self) {
  WebKitWebsiteDataManager* data =
      webkit_website_data_manager_new("base-data-directory", self.spec.data_folder.c_str(), "base-cache-directory",
                                      self.spec.cache_folder.c_str(), nullptr);
  WebKitWebContext* web_context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  const std::string scheme(config::kScheme);
  // Secure so that the page is a secure context (Web Crypto, storage); CORS
  // so that module scripts and fetch work. Never "local": that breaks modules.
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), on_scheme_request, &self, nullptr);
  return web_context;
}

#if KESTOR_AUTOMATION
// WebKitWebDriver launches the application with this variable naming the
// inspector port it connects to; only then is the window driven.
bool launched_by_driver() {
  return std::getenv("WEBKIT_INSPECTOR_SERVER") != nullptr;
}

// The driver's browsing context is the main window itself, so the smoke test
// exercises the real window, its page and its bridge.
WebKitWebView* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  if (self->view_handed_to_automation || !webkit_web_view_is_controlled_by_automation(self->view)) return nullptr;
  self->view_handed_to_automation = true;
  return self->view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), data);
}

void on_view_close(WebKitWebView*, gpointer data) {
  auto* self = static_cast<MainWindow*>(data);
  if (self->window) gtk_widget_destroy(self->window);
}

// Start-up benchmark: prints when the page reached DOMContentLoaded, read
// from the page's own navigation timing (wall clock, milliseconds). The load
// may report "finished" just before that event, hence the wait for it.
constexpr std::string_view kDomContentLoadedProbe = R"(
  const at = () => performance.timing.domContentLoadedEventStart;
  return at() > 0 ? at() : new Promise((resolve) =>
    document.addEventListener('DOMContentLoaded', () => resolve(at()), { once: true }));)";

void on_timing_read(GObject* view, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (!value) {
    std::fprintf(stderr, "kestor-bench: %s\n", error ? error->message : "no timing");
    if (error) g_error_free(error);
    return;
  }
  std::printf("kestor-bench dom-content-loaded-epoch-ms=%.0f\n", jsc_value_to_double(value));
  std::fflush(stdout);
  g_object_unref(value);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  webkit_web_view_call_async_javascript_function(view, kDomContentLoadedProbe.data(),
                                                 static_cast<gssize>(kDomContentLoadedProbe.size()), nullptr, nullptr,
                                                 nullptr, nullptr, on_timing_read, nullptr);
}
#endif

} // namespace

Status run_main_window(const WindowSpec& spec, const AppContext& context, const CommandTable& commands) {
  if (!gtk_init_check(nullptr, nullptr)) return Error{"affichage graphique indisponible"};
  if (auto folders = make_folders(spec); !folders) return folders;

  MainWindow self{spec, context, commands};
  WebKitWebContext* web_context = make_web_context(self);
  WebKitUserContentManager* content = make_user_content(self);

  gboolean controlled_by_automation = FALSE;
#if KESTOR_AUTOMATION
  webkit_web_context_set_automation_allowed(web_context, TRUE);
  g_signal_connect(web_context, "automation-started", G_CALLBACK(on_automation_started), &self);
  controlled_by_automation = launched_by_driver() ? TRUE : FALSE;
#endif

  // is-controlled-by-automation is construct-only: the view must be born
  // driven for the driver to accept it as its browsing context.
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "user-content-manager",
                                            content, "is-controlled-by-automation", controlled_by_automation, nullptr));
  g_object_unref(content);
  if (!view || !WEBKIT_IS_WEB_VIEW(view)) {
    g_object_unref(web_context);
    return Error{"la vue web n'a pas pu être créée"};
  }
  self.view = WEBKIT_WEB_VIEW(view);

  self.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_widget_set_name(self.window, spec.label.c_str());
  gtk_window_set_title(GTK_WINDOW(self.window), spec.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(self.window), spec.width, spec.height);
  GdkGeometry geometry{};
  geometry.min_width = spec.min_width;
  geometry.min_height = spec.min_height;
  gtk_window_set_geometry_hints(GTK_WINDOW(self.window), nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_container_add(GTK_CONTAINER(self.window), view);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_main_frame_load), &self);
  g_signal_connect(self.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     static_cast<MainWindow*>(data)->window = nullptr;
                     gtk_main_quit();
                   }),
                   &self);

#if KESTOR_AUTOMATION
  g_signal_connect(view, "close", G_CALLBACK(on_view_close), &self);
  if (std::getenv("KESTOR_BENCH_STARTUP")) g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
#endif

  webkit_web_view_load_uri(self.view, spec.start_url.c_str());
  gtk_widget_show_all(self.window);
  gtk_widget_grab_focus(view);
  gtk_main();

  g_object_unref(web_context);
  return success();
}

} // namespace kestor::platform
