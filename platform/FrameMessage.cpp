// The frame-message codec: a length-prefixed first field, then the rest as it is.
#include "platform/FrameMessage.h"

#include <charconv>

namespace dovrel {
namespace {

// A length no longer than the bytes can hold: at most 10 digits, no sign, no leading zeros.
constexpr std::size_t kMaxLengthDigits = 10;

std::string withLength(std::string_view first, std::string_view rest) {
    std::string out = std::to_string(first.size());
    out.reserve(out.size() + 1 + first.size() + rest.size());
    out += ':';
    out += first;
    out += rest;
    return out;
}

struct Split {
    std::string_view first;
    std::string_view rest;
};

Result<Split> splitWithLength(std::string_view bytes) {
    const std::size_t colon = bytes.find(':');
    if (colon == std::string_view::npos || colon == 0 || colon > kMaxLengthDigits) {
        return fail("frame message: no length before ':'");
    }
    const std::string_view digits = bytes.substr(0, colon);
    if (digits.size() > 1 && digits.front() == '0') {
        return fail("frame message: the length has leading zeros");
    }
    std::uint64_t length = 0;
    const auto [end, status] =
        std::from_chars(digits.data(), digits.data() + digits.size(), length);
    if (status != std::errc() || end != digits.data() + digits.size()) {
        return fail("frame message: the length is not a decimal number");
    }
    const std::string_view after = bytes.substr(colon + 1);
    if (length > after.size()) {
        return fail("frame message: the length runs past the end");
    }
    return Split{after.substr(0, length), after.substr(length)};
}

} // namespace

std::string encodeFrameMessage(std::string_view frameUrl, std::string_view body) {
    return withLength(frameUrl, body);
}

Result<FrameMessage> decodeFrameMessage(std::string_view bytes) {
    auto split = splitWithLength(bytes);
    if (!split) {
        return std::unexpected(split.error());
    }
    if (split->first.empty()) {
        return fail("frame message: no frame URL");
    }
    return FrameMessage{std::string(split->first), std::string(split->rest)};
}

std::string encodeWebExtensionSettings(const WebExtensionSettings& settings) {
    return withLength(settings.buildId, settings.postFunction);
}

Result<WebExtensionSettings> decodeWebExtensionSettings(std::string_view bytes) {
    auto split = splitWithLength(bytes);
    if (!split) {
        return std::unexpected(split.error());
    }
    if (split->first.empty() || split->rest.empty()) {
        return fail("web extension settings: no build id or no function name");
    }
    return WebExtensionSettings{std::string(split->first), std::string(split->rest)};
}

} // namespace dovrel
