#pragma once
#include <cstddef>
#include <functional>

#include "result.h"

namespace kestor::platform {

// Runs work on a new thread with the given stack size and waits for it.
Status run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace kestor::platform
