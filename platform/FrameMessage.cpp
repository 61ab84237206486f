// The frame-message codecs: length-prefixed fields, then the rest as it is.
#include "platform/FrameMessage.h"

#include <charconv>

namespace dovrel {
namespace {

// A length no longer than the bytes can hold: at most 10 digits, no sign, no leading zeros.
constexpr std::size_t kMaxLengthDigits = 10;

// The length counts bytes of `first` alone, so either part may itself contain ':': "abc" and "x:z"
// give "3:abcx:z".
std::string withLength(std::string_view first, std::string_view rest) {
    std::string out = std::to_string(first.size());
    out.reserve(out.size() + 1 + first.size() + rest.size());
    out += ':';
    out += first;
    out += rest;
    return out;
}

} // namespace

// Undoes withLength: "3:abcxyz" splits into "abc" and "xyz". Both are views into `bytes`, and
// either may be empty.
Result<LengthPrefixed> splitWithLength(std::string_view bytes) {
    const std::size_t colon = bytes.find(':');
    // The colon's index is also the number of digits before it, so this bounds the length text
    // before it is parsed.
    if (colon == std::string_view::npos || colon == 0 || colon > kMaxLengthDigits) {
        return fail("frame message: no length before ':'");
    }
    const std::string_view digits = bytes.substr(0, colon);
    // Gives each length one spelling: "0" alone is accepted for an empty field, "03" is not.
    if (digits.size() > 1 && digits.front() == '0') {
        return fail("frame message: the length has leading zeros");
    }
    // Ten digits reach 9999999999 at most, which overflows 32 bits but fits in 64.
    std::uint64_t length = 0;
    const auto [end, status] =
        std::from_chars(digits.data(), digits.data() + digits.size(), length);
    if (status != std::errc() || end != digits.data() + digits.size()) {
        return fail("frame message: the length is not a decimal number");
    }
    const std::string_view after = bytes.substr(colon + 1);
    // Compared with the bytes left rather than added to an offset, so a huge length cannot wrap
    // around. The substr calls below rely on this check.
    if (length > after.size()) {
        return fail("frame message: the length runs past the end");
    }
    return LengthPrefixed{after.substr(0, length), after.substr(length)};
}

std::string encodeFrameMessage(std::string_view frameUrl, std::string_view body) {
    return withLength(frameUrl, body);
}

Result<FrameMessage> decodeFrameMessage(std::string_view bytes) {
    DOVREL_TRY_ASSIGN(const LengthPrefixed split, splitWithLength(bytes));
    if (split.first.empty()) {
        return fail("frame message: no frame URL");
    }
    if (split.first.size() > kMaxFrameAddress) {
        return fail("frame message: the frame URL is longer than " +
                    std::to_string(kMaxFrameAddress) + " bytes");
    }
    // The message only views `bytes`, which must outlive it.
    return FrameMessage{split.first, split.rest};
}

std::string encodeFrameCall(std::string_view origin, std::string_view requestUrl,
                            std::string_view headersJson, std::string_view body) {
    // Built from the inside out, so the origin comes first: "a", "b", "[]" and body "X" give
    // "1:a1:b2:[]X". The body needs no length, being the last field.
    return withLength(origin, withLength(requestUrl, withLength(headersJson, body)));
}

std::string encodeFrameAnswer(const FrameAnswer& answer) {
    std::string out;
    out.reserve(2 + answer.body.size());
    // Two head bytes, the outcome and then the kind, precede the body; decodeFrameAnswer reads
    // them by position.
    out += answer.ok ? 'o' : 'e';
    out += static_cast<char>(answer.kind);
    out += answer.body;
    return out;
}

std::optional<FrameAnswerView> decodeFrameAnswer(std::string_view bytes) {
    if (bytes.size() < kFrameAnswerHeadSize || (bytes[0] != 'o' && bytes[0] != 'e')) {
        return std::nullopt;
    }
    const auto kind = static_cast<FrameAnswerKind>(bytes[1]);
    // The cast accepts whatever byte was sent, so the value is matched against the known kinds
    // before it is used.
    if (kind != FrameAnswerKind::Json && kind != FrameAnswerKind::Text &&
        kind != FrameAnswerKind::Bytes) {
        return std::nullopt;
    }
    return FrameAnswerView{bytes[0] == 'o', kind, bytes.substr(kFrameAnswerHeadSize)};
}

std::string encodeWebExtensionSettings(const WebExtensionSettings& settings) {
    return withLength(settings.buildId, withLength(settings.postFunction, settings.callFunction));
}

Result<WebExtensionSettings> decodeWebExtensionSettings(std::string_view bytes) {
    DOVREL_TRY_ASSIGN(const LengthPrefixed build, splitWithLength(bytes));
    DOVREL_TRY_ASSIGN(const LengthPrefixed post, splitWithLength(build.rest));
    // The call function has no length of its own: it is all that remains after the second split,
    // and an empty remainder means it was left out.
    if (build.first.empty() || post.first.empty() || post.rest.empty()) {
        return fail("web extension settings: no build id or no function name");
    }
    return WebExtensionSettings{std::string(build.first), std::string(post.first),
                                std::string(post.rest)};
}

} // namespace dovrel
