// Thread: any. How much page input the shell takes in. Pages are not trusted to be small: any frame
// can post a body or a script message of any size, and the shell would otherwise collect and parse
// all of it. The largest legitimate argument is an image handed to `image|new`, whose RGBA pixels
// the page API sends as the body's bytes: a 2048 x 2048 icon is 16 MiB. Twice that is allowed per
// request (8 388 608 pixels, such as 2896 x 2896); pixels sent as a JSON array of numbers (about
// 3.6 bytes of text per byte) reach about 2.3 million.
#pragma once

#include <cstddef>
#include <string>

namespace dovrel {

// A custom-scheme request body, and a script message's text.
inline constexpr std::size_t kMaxRequestBody = std::size_t(32) << 20;
// Everything held for requests that have not been answered yet, over all web views.
inline constexpr std::size_t kMaxRequestBytesInFlight = std::size_t(128) << 20;

inline std::string requestTooLargeText(std::size_t limit = kMaxRequestBody) {
    return "request refused: its body is larger than " + std::to_string(limit) + " bytes";
}
inline std::string tooMuchInFlightText(std::size_t limit = kMaxRequestBytesInFlight) {
    return "request refused: the shell already holds " + std::to_string(limit) +
           " bytes of unanswered requests";
}

} // namespace dovrel
