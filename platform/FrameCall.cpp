// Frame calls read from the extension's bytes, and scheme answers turned into frame answers.
#include "platform/FrameCall.h"

#include "base/Ascii.h"
#include "base/Utf8.h"

#include <algorithm>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

namespace dovrel {
namespace {

// A header's text as the page wrote it (UTF-8 from the engine) back to its bytes: every
// character of a header fits in one. Plain ASCII, the common case, is its own bytes.
std::optional<std::string> headerBytes(std::string& text) {
    // Bytes below 0x80 mean the same in UTF-8 and as single-byte characters, so such text is moved
    // out undecoded, and the caller must not read its string again. Empty text takes this path
    // too.
    if (std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return std::move(text);
    }
    std::string out;
    for (const char32_t c : decodeUtf8(text)) {
        // An "é" arrives as the two bytes C3 A9, decodes to U+00E9 and leaves as the one byte E9;
        // "€" is U+20AC, fits in no byte, and fails the whole text rather than being cut down.
        if (c > 0xFF) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

// Reads the headers' JSON text, [[name, value], ...], straight into pairs as the parser meets
// them (no document is built); anything else ends the parse with the reason.
class HeaderReader final : public nlohmann::json_sax<nlohmann::json> {
public:
    HttpHeaders headers;
    std::optional<std::string> failure;

    bool start_array(std::size_t) override {
        // depth_ is 0 outside the list, 1 inside it and 2 inside a pair. An array opened inside a
        // pair matches neither branch and is refused.
        if (depth_ == 0 && !done_) {
            depth_ = 1;
            return true;
        }
        if (depth_ == 1) {
            depth_ = 2;
            // The last pair's members are still here, since closing a pair does not empty the
            // vector; left in place, they would make item() refuse the next pair's first member.
            pair_.clear();
            return true;
        }
        return refuse(notPair());
    }
    bool end_array() override {
        if (depth_ == 2) {
            // Only too few members are caught here, such as ["a"] with one; a third was already
            // refused by item().
            if (pair_.size() != 2) {
                return refuse(notPair());
            }
            auto name = pair_[0] ? headerBytes(*pair_[0]) : std::nullopt;
            auto value = pair_[1] ? headerBytes(*pair_[1]) : std::nullopt;
            if (!name || !value) {
                return refuse("frame call: a header is not text of byte-sized characters");
            }
            headers.emplace_back(std::move(*name), std::move(*value));
            depth_ = 1;
            return true;
        }
        depth_ = 0;
        done_ = true;
        return true;
    }
    bool string(string_t& text) override { return item(std::move(text)); }
    // A pair's member that is not text fails the pair once the pair is whole.
    bool null() override { return item(std::nullopt); }
    bool boolean(bool) override { return item(std::nullopt); }
    bool number_integer(number_integer_t) override { return item(std::nullopt); }
    bool number_unsigned(number_unsigned_t) override { return item(std::nullopt); }
    bool number_float(number_float_t, const string_t&) override { return item(std::nullopt); }
    bool binary(binary_t&) override { return item(std::nullopt); }
    bool start_object(std::size_t) override { return other(); }
    bool key(string_t&) override { return other(); }
    bool end_object() override { return other(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return refuse(notArray());
    }

private:
    static std::string notArray() { return "frame call: the headers are not a JSON array"; }
    static std::string notPair() { return "frame call: a header is not a [name, value] pair"; }
    bool other() { return refuse(depth_ == 0 ? notArray() : notPair()); }
    bool item(std::optional<std::string> text) {
        // A bare 5 arrives at depth 0 and is reported as no JSON array; a string directly in the
        // list, at depth 1, or a third member of a pair is reported as no pair.
        if (depth_ != 2 || pair_.size() == 2) {
            return other();
        }
        pair_.push_back(std::move(text));
        return true;
    }
    bool refuse(std::string why) {
        // The first reason is kept, and the false that goes back through the callback makes the
        // parser stop.
        if (!failure) {
            failure = std::move(why);
        }
        return false;
    }

    int depth_ = 0;
    bool done_ = false;
    std::vector<std::optional<std::string>> pair_;
};

// The headers as the page's sender writes them: [["name","value"],...] without space, each text
// of printable ASCII without an escape. Read in one pass; anything else (space, escapes, other
// bytes, any fault) is none, and goes to the JSON parser, which reads this shape the same way.
std::optional<HttpHeaders> plainHeaders(std::string_view text) {
    std::size_t at = 0;
    const auto take = [&](char c) {
        if (at < text.size() && text[at] == c) {
            ++at;
            return true;
        }
        return false;
    };
    const auto quoted = [&](std::string_view& out) {
        if (!take('"')) {
            return false;
        }
        const std::size_t start = at;
        for (; at < text.size(); ++at) {
            const auto c = static_cast<unsigned char>(text[at]);
            if (c == '"') {
                // For "ab" with its opening quote at 0, start is 1 and the closing quote is at 3:
                // the view takes 3 - 1 = 2 bytes and `at` moves on to 4, past the quote.
                out = text.substr(start, at++ - start);
                return true;
            }
            if (c < 0x20 || c > 0x7E || c == '\\') {
                return false;
            }
        }
        return false;
    };
    HttpHeaders headers;
    if (!take('[')) {
        return std::nullopt;
    }
    if (!take(']')) {
        // A comma commits the loop to another pair, so [["a","b"],] fails at the missing '['
        // instead of passing with a trailing comma.
        do {
            std::string_view name;
            std::string_view value;
            if (!take('[') || !quoted(name) || !take(',') || !quoted(value) || !take(']')) {
                return std::nullopt;
            }
            headers.emplace_back(name, value);
        } while (take(','));
        if (!take(']')) {
            return std::nullopt;
        }
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    return headers;
}

Result<HttpHeaders> decodeHeaders(std::string_view text) {
    // None here is no verdict on the text: it only sends it to the JSON parser, which gives the
    // reason if the text is faulty.
    if (auto plain = plainHeaders(text)) {
        return std::move(*plain);
    }
    HeaderReader reader;
    bool parsed = false;
    try {
        parsed = nlohmann::json::sax_parse(text, &reader);
    } catch (const std::exception& error) {
        // The parser reports its own failures through the reader; this is memory running out.
        return fail(std::string("frame call: the headers could not be read: ") + error.what());
    }
    if (!parsed) {
        return fail(reader.failure.value_or("frame call: the headers are not a JSON array"));
    }
    return std::move(reader.headers);
}

} // namespace

Result<FrameCall> decodeFrameCall(std::string_view bytes, std::string_view invokeKey) {
    const auto tooLong = [](std::string_view what, std::size_t limit) {
        return fail("frame call: the " + std::string(what) + " is longer than " +
                    std::to_string(limit) + " bytes");
    };
    // Fields come off in the order encodeFrameCall writes them, each split starting at the rest of
    // the one before; what is left after the third field, the headers, is the body.
    DOVREL_TRY_ASSIGN(const LengthPrefixed origin, splitWithLength(bytes));
    if (origin.first.empty()) {
        return fail("frame call: no origin");
    }
    if (origin.first.size() > kMaxFrameCallUrl) {
        return tooLong("origin", kMaxFrameCallUrl);
    }
    DOVREL_TRY_ASSIGN(const LengthPrefixed request, splitWithLength(origin.rest));
    if (request.first.size() > kMaxFrameCallUrl) {
        return tooLong("request URL", kMaxFrameCallUrl);
    }
    if (!request.first.starts_with("ipc:")) {
        return fail("frame call: the request is not of the ipc scheme");
    }
    DOVREL_TRY_ASSIGN(const LengthPrefixed headerText, splitWithLength(request.rest));
    if (headerText.first.size() > kMaxFrameCallHeaders) {
        return tooLong("headers' text", kMaxFrameCallHeaders);
    }
    // memmem: linear in the text whatever the page wrote into it.
    if (::memmem(headerText.first.data(), headerText.first.size(), invokeKey.data(),
                 invokeKey.size()) == nullptr) {
        // frameCallRefusalAnswer recognises this refusal by its exact text, so nothing may be
        // added to it here.
        return fail(std::string(kFrameCallWithoutKey));
    }
    DOVREL_TRY_ASSIGN(HttpHeaders headers, decodeHeaders(headerText.first));
    // Origin and URL are copied here, within their limits; the body still points into `bytes`,
    // which must stay alive as long as the body is read.
    return FrameCall{std::string(origin.first), std::string(request.first), std::move(headers),
                     headerText.rest};
}

SchemeRequest schemeRequestOf(FrameCall call, std::shared_ptr<const void> bodyOwner) {
    SchemeRequest request;
    request.method = "POST";
    request.url = std::move(call.requestUrl);
    request.headers = std::move(call.headers);
    // Header names ignore case in HTTP, so "origin" and "ORIGIN" go as well. This has to run
    // before the call's own origin is appended, or that one would be erased too.
    std::erase_if(request.headers, [](const auto& header) {
        return ascii::equalsIgnoringCase(header.first, "Origin");
    });
    request.headers.emplace_back("Origin", std::move(call.origin));
    request.lendBody({reinterpret_cast<const std::uint8_t*>(call.body.data()), call.body.size()},
                     std::move(bodyOwner));
    return request;
}

std::optional<SchemeResponse> frameCallRefusalAnswer(const Error& refusal) {
    if (refusal.description == kFrameCallWithoutKey) {
        return std::nullopt;
    }
    return SchemeResponse{
        .status = 400,
        .headers = {{"Shell-Response", "error"}, {"Content-Type", "text/plain"}},
        .body = std::vector<std::uint8_t>(refusal.description.begin(), refusal.description.end())};
}

FrameAnswerHead frameAnswerHeadOf(const SchemeResponse& response) {
    FrameAnswerHead answer;
    std::string_view type;
    // Names are compared case-sensitively, and a later header of the same name overrides an
    // earlier one. Without Shell-Response the answer stays not ok; without Content-Type the kind
    // is Bytes.
    for (const auto& [name, value] : response.headers) {
        if (name == "Shell-Response") {
            answer.ok = value == "ok";
        } else if (name == "Content-Type") {
            // "text/plain,x" is cut to "text/plain"; without a comma, find gives npos and substr
            // keeps the whole value. The view stays valid after the loop because `value` refers
            // into `response`, not to a copy.
            type = std::string_view(value).substr(0, value.find(','));
        }
    }
    answer.kind = type == "application/json" ? FrameAnswerKind::Json
                  : type == "text/plain"     ? FrameAnswerKind::Text
                                             : FrameAnswerKind::Bytes;
    return answer;
}

} // namespace dovrel
