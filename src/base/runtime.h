#pragma once
// The asynchronous runtime: a pool of worker threads on which every command
// task runs. Tasks may block (file work, HTTP); the pool is sized for that.
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/thread_pool.hpp>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace vt {

class Runtime {
 public:
  explicit Runtime(std::size_t threads = 16);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // Starts `task` on a worker; nobody waits for it.
  void spawn(std::function<void()> task);
  // Waits for every task started so far (tests and the invoke tool).
  void join();
  // For timers: a wait on it holds no worker.
  asio::thread_pool::executor_type executor() { return pool_.get_executor(); }

  // A pause of the calling task on a steady timer of this runtime. The
  // timers have a thread of their own, so a pause never waits for a free
  // worker (the pool may be busy with the very tasks that pause).
  void wait(std::chrono::milliseconds duration);
  // The runtime whose task runs on this thread, or null.
  static Runtime* current();
  // wait() on the calling task's runtime; a thread outside any runtime task
  // (a tool, a test) just sleeps.
  static void pause(std::chrono::milliseconds duration);

 private:
  asio::thread_pool pool_;
  asio::io_context timers_;
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> timers_work_;
  std::thread timer_thread_;
  std::once_flag timers_started_;
};

}  // namespace vt
