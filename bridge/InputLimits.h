// Thread: any. How much page input the shell takes in. Pages are not trusted to be small: any frame
// can post a body or a script message of any size, and the shell would otherwise collect and parse
// all of it. The largest legitimate argument is an image handed to `image|new`, whose RGBA pixels
// the page API sends as the body's bytes: a 2048 x 2048 icon is 16 MiB. Twice that is allowed per
// request (8 388 608 pixels, such as 2896 x 2896); pixels sent as a JSON array of numbers (about
// 3.6 bytes of text per byte) reach about 2.3 million.
#pragma once

#include "base/Utf8.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace dovrel {

// A custom-scheme request body, and a script message's text.
inline constexpr std::size_t kMaxRequestBody = std::size_t(32) << 20;
// Everything held for requests that have not been answered yet, over all web views.
inline constexpr std::size_t kMaxRequestBytesInFlight = std::size_t(128) << 20;

// A text of the page's own that the shell writes back into a page's console (a parse error
// quotes the page's last token, which may be megabytes): at most this many bytes of it, then
// its length.
inline constexpr std::size_t kMaxShownText = 200;
inline std::string shownText(std::string_view text) {
    if (text.size() <= kMaxShownText) {
        return std::string(text);
    }
    return std::string(utf8PrefixOfAtMost(text, kMaxShownText)) + "... (" +
           std::to_string(text.size()) + " bytes)";
}

inline std::string requestTooLargeText(std::size_t limit = kMaxRequestBody) {
    return "request refused: its body is larger than " + std::to_string(limit) + " bytes";
}
inline std::string tooMuchInFlightText(std::size_t limit = kMaxRequestBytesInFlight) {
    return "request refused: the shell already holds " + std::to_string(limit) +
           " bytes of unanswered requests";
}

} // namespace dovrel
