#pragma once
// The sign-in state shared by start_ms_login, the login window's hooks and
// the waiting login task. Each login gets its own number: the hooks of a
// window and its task act only on the login that opened that window, so a
// late close of an earlier window never ends a newer login.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "auth/login/code_channel.h"
#include "auth/login/login_client.h"

namespace vt::login {

class AuthState {
 public:
  using LoginId = std::uint64_t;

  // Marks a login as in progress and gives its number; none when one runs.
  std::optional<LoginId> try_begin_login();
  // Clears the flag when `id` is still the login in progress.
  void end_login(LoginId id);
  bool login_in_progress() const;

  // Installs the code sender of login `id`, dropping any earlier one.
  void install_sender(LoginId id, CodeSender sender);
  // Sends `code` through the pending sender of login `id`, under the lock.
  // False when that login has no pending sender.
  bool send_code(LoginId id, std::string code);
  // Drops the pending sender of login `id`; false when none was pending.
  bool drop_sender(LoginId id);

  // Time limits of the sign-in requests; tests shorten them.
  void set_timeouts(LoginTimeouts timeouts);
  LoginTimeouts timeouts() const;

 private:
  struct Pending {
    LoginId id;
    CodeSender sender;
  };
  // The two locks are never held together.
  mutable std::mutex progress_mu_;
  bool in_progress_ = false;
  LoginId current_ = 0;
  LoginId next_ = 0;

  std::mutex sender_mu_;
  std::optional<Pending> sender_;

  mutable std::mutex timeouts_mu_;
  LoginTimeouts timeouts_;
};

}  // namespace vt::login
