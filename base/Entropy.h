// Thread: any. The operating system's random source, the one place the program draws from it.
#pragma once

#include "base/Error.h"

#include <cstdint>
#include <functional>
#include <span>

namespace dovrel {

// Fills the span with random bytes, or fails with the system's error.
using EntropySource = std::function<Result<void>(std::span<std::uint8_t>)>;

// getentropy(3), in requests of at most 256 bytes.
Result<void> systemEntropy(std::span<std::uint8_t> bytes);

} // namespace dovrel
