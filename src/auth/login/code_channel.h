#pragma once
// A one-shot channel for the authorization code: the navigation hook holds
// the sending end, the waiting login task the receiving end. Dropping the
// sender without sending closes the channel and wakes the receiver.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

namespace vt::login {

namespace detail {
struct ChannelCore {
  std::mutex mu;
  std::condition_variable cv;
  std::optional<std::string> value;
  bool closed = false;
};
}  // namespace detail

class CodeSender {
 public:
  explicit CodeSender(std::shared_ptr<detail::ChannelCore> core) : core_(std::move(core)) {}
  CodeSender(CodeSender&&) = default;
  CodeSender& operator=(CodeSender&& other) noexcept {
    if (this != &other) {
      close();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  ~CodeSender() { close(); }

  // False when the receiver is gone; the code is then dropped.
  bool send(std::string code) {
    if (!core_) return false;
    bool delivered = false;
    {
      std::lock_guard lock(core_->mu);
      if (!core_->closed && core_.use_count() > 1) {
        core_->value = std::move(code);
        delivered = true;
      }
      core_->closed = true;
    }
    core_->cv.notify_all();
    core_.reset();
    return delivered;
  }

 private:
  void close() {
    if (!core_) return;
    {
      std::lock_guard lock(core_->mu);
      core_->closed = true;
    }
    core_->cv.notify_all();
    core_.reset();
  }
  std::shared_ptr<detail::ChannelCore> core_;
};

class CodeReceiver {
 public:
  explicit CodeReceiver(std::shared_ptr<detail::ChannelCore> core) : core_(std::move(core)) {}
  // The code, or none when the sender was dropped without sending.
  std::optional<std::string> wait() {
    std::unique_lock lock(core_->mu);
    core_->cv.wait(lock, [&] { return core_->closed; });
    return std::move(core_->value);
  }

 private:
  std::shared_ptr<detail::ChannelCore> core_;
};

inline std::pair<CodeSender, CodeReceiver> make_code_channel() {
  auto core = std::make_shared<detail::ChannelCore>();
  return {CodeSender(core), CodeReceiver(core)};
}

}  // namespace vt::login
