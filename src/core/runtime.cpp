/*
 * Runs tasks on a fixed-size thread pool.
 */
#include "core/runtime.h"

#include <asio/post.hpp>

namespace vt {

Runtime::Runtime(std::size_t threads) : pool_(threads) {}

// Without this join, the pool's own destructor would drop queued tasks.
Runtime::~Runtime() { pool_.join(); }

void Runtime::spawn(std::function<void()> task) { asio::post(pool_, std::move(task)); }

void Runtime::join() { pool_.join(); }

}  // namespace vt
