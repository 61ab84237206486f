// Thread: any. Running a piece of work on a new thread with a chosen stack size, and waiting for
// it.
#pragma once

#include "base/Error.h"

#include <cstddef>
#include <functional>

namespace dovrel {

// Runs `body` on a new thread whose stack is `stackSize` bytes and joins it. Fails with the
// system's description when the thread cannot be created.
using ThreadRunner = std::function<Result<void>(std::size_t stackSize, std::function<void()> body)>;

Result<void> runOnDedicatedThread(std::size_t stackSize, std::function<void()> body);

} // namespace dovrel
