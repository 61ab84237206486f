// The per-launch invoke key: 16 random bytes in Z85, 20 characters.
#pragma once

#include "base/Error.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace dovrel {

// Fills the span with random bytes, or fails with the system's error.
using EntropySource = std::function<Result<void>(std::span<std::uint8_t>)>;

// The operating system's entropy source (getentropy).
Result<void> systemEntropy(std::span<std::uint8_t> bytes);

Result<std::string> makeInvokeKey(const EntropySource& entropy = systemEntropy);

} // namespace dovrel
