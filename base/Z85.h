// Thread: any. Z85 encoding (ZeroMQ RFC 32): 4 bytes become 5 printable characters.
#pragma once

#include "base/Error.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dovrel {

inline constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// Encodes `bytes`, whose length must be a multiple of 4 as the RFC requires.
Result<std::string> z85Encode(std::span<const std::uint8_t> bytes);

} // namespace dovrel
