// Random bytes from the operating system.
#include "base/Entropy.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>

namespace dovrel {

Result<void> systemEntropy(std::span<std::uint8_t> bytes) {
    constexpr std::size_t kMostPerRequest = 256; // getentropy refuses larger requests
    while (!bytes.empty()) {
        const std::size_t size = std::min(bytes.size(), kMostPerRequest);
        if (getentropy(bytes.data(), size) != 0) {
            return fail(std::string("getentropy failed: ") + std::strerror(errno));
        }
        bytes = bytes.subspan(size);
    }
    return {};
}

} // namespace dovrel
