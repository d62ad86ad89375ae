#pragma once

#include <cstddef>
#include <functional>

#include "support/result.hpp"

namespace vellumar {

// Runs `work` on a new thread with a stack of `stack_bytes` and waits for it to finish.
// Fails when the thread cannot be started or `work` throws.
Result<void> run_on_thread_with_stack(std::size_t stack_bytes, const std::function<void()>& work);

}  // namespace vellumar
