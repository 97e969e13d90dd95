#include "auth/login/login_window.h"

#include "auth/login/login_completion.h"
#include "auth/login/ms_oauth.h"
#include "base/http_client.h"
#include "base/url_encoding.h"
#include "base/window_host.h"

namespace vt::login {
namespace {

// Form decoding: '+' is a space, %XX a byte; a broken escape stays as is.
std::string form_decode(std::string_view s) { return http::percent_decode(s, true); }

}  // namespace

std::vector<std::pair<std::string, std::string>> query_pairs(std::string_view url) {
  std::vector<std::pair<std::string, std::string>> out;
  auto q = url.find('?');
  if (q == std::string_view::npos) return out;
  std::string_view query = url.substr(q + 1);
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    auto amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    if (!pair.empty()) {
      auto eq = pair.find('=');
      std::string_view name = pair.substr(0, eq);
      std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
      out.emplace_back(form_decode(name), form_decode(value));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return out;
}

namespace {

void close_login_window(App& app) {
  // Deferred to the main loop by the host: never closed from inside the hook.
  if (WindowHost* host = app.windows()) host->close_window(std::string(kLoginWindowLabel));
}

}  // namespace

bool handle_login_navigation(App& app, AuthState::LoginId login, const std::string& url) {
  const std::string redirect = ms_redirect_address();
  if (url.compare(0, redirect.size(), redirect) != 0) return true;

  auto state = app.state<AuthState>();
  if (!state) return false;
  for (const auto& [name, value] : query_pairs(url)) {
    if (name != "code") continue;
    (void)state->send_code(login, value);
    close_login_window(app);
    return false;
  }
  if (url.find("error") != std::string::npos) {
    // Only the login still waiting for its code is ended here; once the code
    // is on its way the login task owns the outcome.
    if (state->drop_sender(login)) {
      state->end_login(login);
      app.emit("login-error", "Login was cancelled or failed.");
    }
    close_login_window(app);
  }
  return false;
}

Status start_ms_login(App& app) {
  auto state = app.state<AuthState>();
  if (!state) return err("Failed to open login window: sign-in state is not set up");
  auto login = state->try_begin_login();
  if (!login) return err("A login is already in progress.");
  const AuthState::LoginId id = *login;

  std::string url = build_ms_auth_url();
  auto [sender, receiver] = make_code_channel();
  state->install_sender(id, std::move(sender));

  Status opened = err("no window shell is running");
  if (WindowHost* host = app.windows()) {
    WindowRequest request;
    request.label = std::string(kLoginWindowLabel);
    request.title = std::string(kLoginWindowTitle);
    request.url = url;
    request.width = 500;
    request.height = 650;
    request.resizable = false;
    request.centered = true;
    App* app_ptr = &app;
    request.on_navigation = [app_ptr, id](const std::string& target) {
      return handle_login_navigation(*app_ptr, id, target);
    };
    // Tied to this login: a late close of an earlier window drops nothing.
    std::weak_ptr<AuthState> weak = state;
    request.on_closed = [weak, id] {
      if (auto s = weak.lock()) (void)s->drop_sender(id);
    };
    opened = host->create_window(std::move(request));
  }
  if (!opened) {
    state->end_login(id);
    (void)state->drop_sender(id);
    return err("Failed to open login window: " + opened.error());
  }

  App* app_ptr = &app;
  auto rx = std::make_shared<CodeReceiver>(std::move(receiver));
  app.runtime().spawn([app_ptr, id, rx] { finish_ms_login(*app_ptr, id, std::move(*rx)); });
  return {};
}

}  // namespace vt::login
