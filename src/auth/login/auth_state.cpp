/*
 * Guards one login at a time with a progress flag and a single slot for its code sender. Both
 * carry the login's number, so calls with an older number change nothing. A number from
 * try_begin_login comes first, then install_sender, and end_login frees the flag.
 */
#include "auth/login/auth_state.h"


namespace vt::login {

std::optional<AuthState::LoginId> AuthState::try_begin_login() {
  std::lock_guard lock(progress_mu_);
  if (in_progress_) return std::nullopt;
  in_progress_ = true;
  // Counting starts at 1, so 0 is never a login's number.
  current_ = ++next_;
  return current_;
}

void AuthState::end_login(LoginId id) {
  std::lock_guard lock(progress_mu_);
  if (in_progress_ && current_ == id) in_progress_ = false;
}

bool AuthState::login_in_progress() const {
  std::lock_guard lock(progress_mu_);
  return in_progress_;
}

void AuthState::install_sender(LoginId id, CodeSender sender) {
  std::lock_guard lock(sender_mu_);
  // Destroying an earlier sender closes its channel, which wakes a task still waiting on it
  // without a code.
  sender_.reset();
  sender_.emplace(Pending{id, std::move(sender)});
}

bool AuthState::send_code(LoginId id, std::string code) {
  std::lock_guard lock(sender_mu_);
  if (!sender_ || sender_->id != id) return false;
  // A failed send (the task is gone) is of no consequence.
  (void)sender_->sender.send(std::move(code));
  sender_.reset();
  return true;
}

bool AuthState::drop_sender(LoginId id) {
  std::lock_guard lock(sender_mu_);
  if (!sender_ || sender_->id != id) return false;
  sender_.reset();
  return true;
}

void AuthState::set_timeouts(LoginTimeouts timeouts) {
  std::lock_guard lock(timeouts_mu_);
  timeouts_ = timeouts;
}

LoginTimeouts AuthState::timeouts() const {
  std::lock_guard lock(timeouts_mu_);
  return timeouts_;
}

}  // namespace vt::login
