// Launcher tokens, checked and read.
#include "platform/ActivationToken.h"

#include <algorithm>
#include <charconv>

namespace dovrel {

// Checks a launcher's token and reads the time out of an X11 start-up id, keeping no state. A bad
// token is refused whole, not cut: one space or one byte outside ASCII is enough.
std::string validActivationToken(std::string_view token) {
    const bool printable = std::ranges::all_of(token, [](char c) { return c > 0x20 && c < 0x7F; });
    return printable && token.size() <= kMaxActivationToken ? std::string(token) : std::string();
}

std::optional<std::uint32_t> startupIdTime(std::string_view id) {
    constexpr std::string_view kMark = "_TIME";
    const std::size_t at = id.rfind(kMark);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view digits = id.substr(at + kMark.size());
    std::uint32_t time = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), time);
    // from_chars stops at the first character that is not a digit, so "_TIME12x" gives nothing, as
    // does a number past 32 bits.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return time;
}

} // namespace dovrel
