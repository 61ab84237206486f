// Thread: any. ASCII character classes shared by the URL, pattern and HTTP code.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dovrel::ascii {

constexpr bool isDigit(char32_t c) {
    return c >= '0' && c <= '9';
}
constexpr bool isAlpha(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
constexpr bool isHexDigit(char32_t c) {
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
// The value of a hex digit; -1 for anything else.
constexpr int hexValue(char32_t c) {
    if (isDigit(c)) {
        return int(c - '0');
    }
    if (isHexDigit(c)) {
        return int((c | 0x20) - 'a' + 10);
    }
    return -1;
}
constexpr char32_t toLower(char32_t c) {
    return c >= 'A' && c <= 'Z' ? c + 32 : c;
}
inline std::string toLower(std::string_view s) {
    std::string out(s);
    for (char& c : out) {
        c = static_cast<char>(toLower(char32_t(static_cast<unsigned char>(c))));
    }
    return out;
}
// ASCII case-insensitive equality (header names, schemes).
constexpr bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (toLower(char32_t(static_cast<unsigned char>(a[i]))) !=
            toLower(char32_t(static_cast<unsigned char>(b[i])))) {
            return false;
        }
    }
    return true;
}
// A character of an HTTP token (header names, media types).
constexpr bool isTokenChar(char c) {
    return isAlpha(char32_t(c)) || isDigit(char32_t(c)) ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// An unsigned 32-bit decimal: ASCII digits only, after at most one leading "+" (callback ids,
// channel ids).
inline std::optional<std::uint32_t> parseUnsigned32(std::string_view text) {
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
    }
    if (text.empty() || !std::ranges::all_of(text, [](char c) { return isDigit(char32_t(c)); })) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace dovrel::ascii
