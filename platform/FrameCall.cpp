// Frame calls read from the extension's bytes, and scheme answers turned into frame answers.
#include "platform/FrameCall.h"

#include "base/Ascii.h"
#include "base/JsonReader.h"
#include "base/Utf8.h"

#include <cstring>

namespace dovrel {
namespace {

// A header's text as the page wrote it (UTF-8 from the engine) back to its bytes: every
// character of a header fits in one.
std::optional<std::string> headerBytes(const nlohmann::json& text) {
    if (!text.is_string()) {
        return std::nullopt;
    }
    std::string out;
    for (const char32_t c : decodeUtf8(text.get_ref<const std::string&>())) {
        if (c > 0xFF) {
            return std::nullopt;
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

Result<HttpHeaders> decodeHeaders(std::string_view text) {
    auto parsed = json::read(text);
    if (!parsed || !parsed->is_array()) {
        return fail("frame call: the headers are not a JSON array");
    }
    HttpHeaders headers;
    headers.reserve(parsed->size());
    for (const nlohmann::json& pair : *parsed) {
        if (!pair.is_array() || pair.size() != 2) {
            return fail("frame call: a header is not a [name, value] pair");
        }
        auto name = headerBytes(pair[0]);
        auto value = headerBytes(pair[1]);
        if (!name || !value) {
            return fail("frame call: a header is not text of byte-sized characters");
        }
        headers.emplace_back(std::move(*name), std::move(*value));
    }
    return headers;
}

} // namespace

Result<FrameCall> decodeFrameCall(std::string_view bytes, std::string_view invokeKey) {
    const auto tooLong = [](std::string_view what, std::size_t limit) {
        return fail("frame call: the " + std::string(what) + " is longer than " +
                    std::to_string(limit) + " bytes");
    };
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
        return fail("frame call: the headers do not hold this launch's invoke key");
    }
    DOVREL_TRY_ASSIGN(HttpHeaders headers, decodeHeaders(headerText.first));
    return FrameCall{std::string(origin.first), std::string(request.first), std::move(headers),
                     headerText.rest};
}

SchemeRequest schemeRequestOf(FrameCall call, std::shared_ptr<const void> bodyOwner) {
    SchemeRequest request;
    request.method = "POST";
    request.url = std::move(call.requestUrl);
    request.headers = std::move(call.headers);
    std::erase_if(request.headers, [](const auto& header) {
        return ascii::equalsIgnoringCase(header.first, "Origin");
    });
    request.headers.emplace_back("Origin", std::move(call.origin));
    request.lendBody({reinterpret_cast<const std::uint8_t*>(call.body.data()), call.body.size()},
                     std::move(bodyOwner));
    return request;
}

FrameAnswerHead frameAnswerHeadOf(const SchemeResponse& response) {
    FrameAnswerHead answer;
    std::string_view type;
    for (const auto& [name, value] : response.headers) {
        if (name == "Shell-Response") {
            answer.ok = value == "ok";
        } else if (name == "Content-Type") {
            type = std::string_view(value).substr(0, value.find(','));
        }
    }
    answer.kind = type == "application/json" ? FrameAnswerKind::Json
                  : type == "text/plain"     ? FrameAnswerKind::Text
                                             : FrameAnswerKind::Bytes;
    return answer;
}

} // namespace dovrel
