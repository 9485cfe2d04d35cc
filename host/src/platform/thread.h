#pragma once
#include <cstddef>
#include <functional>
#include <memory>

#include "result.h"

namespace kestor::platform {

// Runs work on a new thread with the given stack size and waits for it.
Status run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

// A thread with a chosen stack size, which std::thread cannot set. Destroying
// a thread that was not joined joins it.
class Thread {
 public:
  Thread();
  ~Thread();
  Thread(Thread&& other) noexcept;
  Thread& operator=(Thread&& other) noexcept;
  Thread(const Thread&) = delete;
  Thread& operator=(const Thread&) = delete;

  static Result<Thread> start(std::size_t stack_bytes, std::function<void()> work);

  bool joinable() const { return handle_ != nullptr; }
  void join();

 private:
  struct Handle;
  std::unique_ptr<Handle> handle_;
};

}  // namespace kestor::platform
