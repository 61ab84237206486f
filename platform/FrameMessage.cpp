// The frame-message codecs: length-prefixed fields, then the rest as it is.
#include "platform/FrameMessage.h"

#include <charconv>
#include <initializer_list>

namespace dovrel {
namespace {

// A length no longer than the bytes can hold: at most 10 digits, no sign, no leading zeros.
constexpr std::size_t kMaxLengthDigits = 10;

// Each of `fields` with its length, then `rest` as it is, written into one string: a large rest
// (a call's body) is copied once.
std::string withLengths(std::initializer_list<std::string_view> fields, std::string_view rest) {
    std::size_t size = rest.size();
    for (const std::string_view field : fields) {
        // Ten digits and a colon are the room set aside for each length, so the one reserve still
        // suffices when the real prefix is shorter.
        size += kMaxLengthDigits + 1 + field.size();
    }
    std::string out;
    out.reserve(size);
    for (const std::string_view field : fields) {
        out += std::to_string(field.size());
        out += ':';
        out += field;
    }
    // The rest has no length of its own: it runs to the end of the bytes, so only one such part
    // can follow the fields.
    out += rest;
    return out;
}

std::string withLength(std::string_view first, std::string_view rest) {
    return withLengths({first}, rest);
}

} // namespace

Result<LengthPrefixed> splitWithLength(std::string_view bytes) {
    const std::size_t colon = bytes.find(':');
    // Ten digits give at most 9999999999, so the conversion below cannot overflow 64 bits. A colon
    // at index 0 means there are no digits.
    if (colon == std::string_view::npos || colon == 0 || colon > kMaxLengthDigits) {
        return fail("frame message: no length before ':'");
    }
    const std::string_view digits = bytes.substr(0, colon);
    // "0:" is a valid empty field, while "05:" is refused, which leaves one spelling for each
    // length.
    if (digits.size() > 1 && digits.front() == '0') {
        return fail("frame message: the length has leading zeros");
    }
    std::uint64_t length = 0;
    const auto [end, status] =
        std::from_chars(digits.data(), digits.data() + digits.size(), length);
    // from_chars takes no sign or space for an unsigned value, so "+5" sets an error; "5x"
    // converts the 5 but stops before the end, which the second test catches.
    if (status != std::errc() || end != digits.data() + digits.size()) {
        return fail("frame message: the length is not a decimal number");
    }
    const std::string_view after = bytes.substr(colon + 1);
    // After this test both substr calls are in range: "3:abcdef" splits into "abc" and "def",
    // while "3:ab" is refused.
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
    return FrameMessage{split.first, split.rest};
}

Result<ExtensionMessageKind> extensionMessageKind(const char* name) {
    // This comes first because building a string_view from a null pointer is undefined.
    if (name == nullptr) {
        return fail("a message from the web process without a name");
    }
    const std::string_view text = name;
    if (text == kFrameMessageName) {
        return ExtensionMessageKind::Post;
    }
    if (text == kFrameCallName) {
        return ExtensionMessageKind::Call;
    }
    if (text == kMainFrameGestureName) {
        return ExtensionMessageKind::MainFrameGesture;
    }
    std::string quoted;
    for (const char c : text.substr(0, kMaxQuotedMessageName)) {
        // The web process chooses the name, so bytes outside printable ASCII become '?', including
        // those of a character cut in half at the limit.
        const auto b = static_cast<unsigned char>(c);
        quoted += b >= 0x20 && b < 0x7F ? c : '?';
    }
    // A 70-byte name shows its first 64 bytes, then the full length, 70.
    return fail("a message from the web process that is not the extension's: \"" + quoted +
                (text.size() > kMaxQuotedMessageName
                     ? "...\" (" + std::to_string(text.size()) + " bytes)"
                     : "\""));
}

std::string encodeFrameCall(std::string_view origin, std::string_view requestUrl,
                            std::string_view headersJson, std::string_view body) {
    // decodeFrameCall splits in this same order; the two must change together.
    return withLengths({origin, requestUrl, headersJson}, body);
}

namespace {
constexpr std::string_view kFrameAnswerPrefix = "dovrel.frame-answer.";
} // namespace

std::string frameAnswerName(FrameAnswerHead head) {
    std::string name(kFrameAnswerPrefix);
    name += head.ok ? 'o' : 'e';
    // The enumerators' values are the letters themselves, so a successful JSON answer ends in "oj"
    // and a failed text one in "et".
    name += static_cast<char>(head.kind);
    return name;
}

std::optional<FrameAnswerHead> decodeFrameAnswerName(std::string_view name) {
    if (!name.starts_with(kFrameAnswerPrefix)) {
        return std::nullopt;
    }
    const std::string_view head = name.substr(kFrameAnswerPrefix.size());
    // "none", the ending of kNoFrameAnswerName, is four letters long and so gives no head.
    if (head.size() != 2 || (head[0] != 'o' && head[0] != 'e')) {
        return std::nullopt;
    }
    // The enum's underlying type is char, so the cast is defined for whatever letter came, but it
    // may give a value with no enumerator; the comparisons below turn those away.
    const auto kind = static_cast<FrameAnswerKind>(head[1]);
    if (kind != FrameAnswerKind::Json && kind != FrameAnswerKind::Text &&
        kind != FrameAnswerKind::Bytes) {
        return std::nullopt;
    }
    return FrameAnswerHead{head[0] == 'o', kind};
}

std::string encodeWebExtensionSettings(const WebExtensionSettings& settings) {
    return withLengths({settings.buildId, settings.postFunction}, settings.callFunction);
}

Result<WebExtensionSettings> decodeWebExtensionSettings(std::string_view bytes) {
    DOVREL_TRY_ASSIGN(const LengthPrefixed build, splitWithLength(bytes));
    DOVREL_TRY_ASSIGN(const LengthPrefixed post, splitWithLength(build.rest));
    // The call function's name has no length, so whatever follows the second field becomes that
    // name.
    if (build.first.empty() || post.first.empty() || post.rest.empty()) {
        return fail("web extension settings: no build id or no function name");
    }
    return WebExtensionSettings{std::string(build.first), std::string(post.first),
                                std::string(post.rest)};
}

} // namespace dovrel
