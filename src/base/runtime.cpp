#include "base/runtime.h"

#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <future>

namespace vt {

namespace {
thread_local Runtime* t_current = nullptr;
}

Runtime::Runtime(std::size_t threads) : pool_(threads) {}

Runtime::~Runtime() {
  pool_.join();
  if (timer_thread_.joinable()) {
    timers_work_.reset();
    timer_thread_.join();
  }
}

void Runtime::spawn(std::function<void()> task) {
  asio::post(pool_, [this, task = std::move(task)] {
    t_current = this;
    task();
    t_current = nullptr;
  });
}

void Runtime::join() { pool_.join(); }

void Runtime::wait(std::chrono::milliseconds duration) {
  std::call_once(timers_started_, [this] {
    timers_work_.emplace(timers_.get_executor());
    timer_thread_ = std::thread([this] { timers_.run(); });
  });
  asio::steady_timer timer(timers_, duration);
  std::promise<void> fired;
  timer.async_wait([&fired](const std::error_code&) { fired.set_value(); });
  fired.get_future().wait();
}

Runtime* Runtime::current() { return t_current; }

void Runtime::pause(std::chrono::milliseconds duration) {
  if (Runtime* runtime = current())
    runtime->wait(duration);
  else
    std::this_thread::sleep_for(duration);
}

}  // namespace vt
