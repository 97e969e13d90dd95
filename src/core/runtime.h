#pragma once
// The asynchronous runtime: a pool of worker threads on which every command
// task runs. Tasks may block (file work, HTTP); the pool is sized for that.
#include <asio/thread_pool.hpp>
#include <functional>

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

 private:
  asio::thread_pool pool_;
};

}  // namespace vt
