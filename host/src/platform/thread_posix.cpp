/*
 * Starts threads through pthreads so that the stack size can be chosen, running a std::function
 * through a single C entry point. run_on_thread_with_stack starts the thread and joins it at once,
 * so the caller's function outlives the thread. Thread keeps its function in a heap Handle, whose
 * address stays fixed across moves until join resets it.
 */
#include "platform/thread.h"

#include <pthread.h>

#include <cstring>

namespace kestor::platform {
namespace {
// Both callers pass the address of a std::function<void()> that stays alive until the thread is
// joined.
void* trampoline(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}
}  // namespace

Status run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work) {
  pthread_attr_t attr;
  // pthread functions return their error number rather than setting errno, hence strerror(rc).
  if (int rc = pthread_attr_init(&attr); rc != 0) return Error{std::strerror(rc)};
  pthread_t thread;
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  if (rc == 0) rc = pthread_create(&thread, &attr, trampoline, const_cast<std::function<void()>*>(&work));
  pthread_attr_destroy(&attr);
  if (rc != 0) return Error{std::strerror(rc)};
  pthread_join(thread, nullptr);
  return success();
}

struct Thread::Handle {
  pthread_t id{};
  std::function<void()> work;  // lives here, at a fixed address, until the join
};

Thread::Thread() = default;
Thread::Thread(Thread&& other) noexcept = default;

Thread& Thread::operator=(Thread&& other) noexcept {
  if (this != &other) {
    // Any thread this object already holds is joined before it takes the other's, so that thread
    // is not left unjoined.
    join();
    handle_ = std::move(other.handle_);
  }
  return *this;
}

Thread::~Thread() { join(); }

Result<Thread> Thread::start(std::size_t stack_bytes, std::function<void()> work) {
  auto handle = std::make_unique<Handle>();
  handle->work = std::move(work);
  pthread_attr_t attr;
  if (int rc = pthread_attr_init(&attr); rc != 0) return Error{std::strerror(rc)};
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  // The thread gets the address of handle->work, which stays valid when the Handle pointer moves
  // into the returned Thread.
  if (rc == 0) rc = pthread_create(&handle->id, &attr, trampoline, &handle->work);
  pthread_attr_destroy(&attr);
  if (rc != 0) return Error{std::strerror(rc)};
  Thread thread;
  thread.handle_ = std::move(handle);
  return thread;
}

void Thread::join() {
  if (!handle_) return;
  pthread_join(handle_->id, nullptr);
  handle_.reset();
}

}  // namespace kestor::platform
