// Custom-scheme requests, decoded in the stated order with the stated messages.
#include "bridge/SchemeCarrier.h"

#include "base/Ascii.h"
#include "base/JsonReader.h"
#include "base/JsonWriter.h"
#include "base/PercentEncoding.h"
#include "base/Url.h"
#include "base/UrlCache.h"
#include "base/Utf8.h"
#include "bridge/HttpHeaders.h"
#include "bridge/InputLimits.h"

#include <algorithm>
#include <charconv>

namespace dovrel {
namespace {

using ascii::isTokenChar;

// Turns custom-scheme requests into bridge requests and bridge responses back into scheme
// responses. receiveIpcRequest settles the method, the web view and the size limits first, then
// decodes the head (command, media type, key, origin, callback ids), asks the key check, and only
// then decodes the body. SchemeHead carries the half-read request between the two decoding steps,
// so a rejected key costs no body parsing. The answer builders add the CORS headers that let page
// script read the result, and the asset helpers at the end map a URL to an asset path and report a
// missing one.
std::string lower(std::string_view s) {
    return ascii::toLower(s);
}

// Strips spaces and tabs only. The result is a view into the argument and must not outlive it.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

struct MediaType {
    std::string essence; // lower-case type/subtype
    // Parameters are checked for syntax and then dropped; only the fact that there was one is
    // kept.
    bool hasParameters = false;
};

// type "/" subtype *( OWS ";" OWS name "=" ( token / quoted-string ) )
std::optional<MediaType> parseMediaType(std::string_view text) {
    text = trim(text);
    std::size_t i = 0;
    // Reads a run of token characters from i and leaves i just behind it. An empty result means
    // there was none, which the callers treat as a syntax error.
    auto token = [&] {
        const std::size_t start = i;
        while (i < text.size() && isTokenChar(text[i])) {
            ++i;
        }
        return text.substr(start, i - start);
    };
    const std::string_view type = token();
    if (type.empty() || i >= text.size() || text[i] != '/') {
        return std::nullopt;
    }
    ++i;
    const std::string_view subtype = token();
    if (subtype.empty()) {
        return std::nullopt;
    }
    MediaType media{lower(type) + "/" + lower(subtype), false};
    // Each round takes one parameter. For "text/plain; a=b" the first round reads "; a=b" and the
    // second finds the end and returns.
    while (true) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
            ++i;
        }
        if (i == text.size()) {
            return media;
        }
        if (text[i] != ';') {
            return std::nullopt;
        }
        ++i;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) {
            ++i;
        }
        // The call to token moves i past the name before the other two tests look at it. A
        // trailing ";" with nothing behind it fails here.
        if (token().empty() || i >= text.size() || text[i] != '=') {
            return std::nullopt;
        }
        ++i;
        if (i < text.size() && text[i] == '"') {
            ++i;
            while (i < text.size() && text[i] != '"') {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the string. The step of two can land beyond the end, which is why the check
                // below uses >= and not ==.
                i += text[i] == '\\' ? 2 : 1;
            }
            if (i >= text.size()) {
                return std::nullopt;
            }
            ++i;
        } else if (token().empty()) {
            return std::nullopt;
        }
        media.hasParameters = true;
    }
}

// Reads one of the two callback ids. An absent header, unprintable characters and a value that is
// no unsigned 32-bit number each get their own message, with the header's name in it.
Result<std::uint32_t> callbackHeader(const HttpHeaders& headers, std::string_view name) {
    const std::string* value = findHeader(headers, name);
    if (value == nullptr) {
        return fail("missing " + std::string(name) + " header");
    }
    if (!isPrintableHeaderValue(*value)) {
        return fail(std::string(name) + " header value must be a string");
    }
    auto id = ascii::parseUnsigned32(*value);
    if (!id) {
        return fail(std::string(name) + " header value must be a numeric string");
    }
    return *id;
}

Result<json::Document> parseJsonBody(std::span<const std::uint8_t> body) {
    // An empty body counts as an empty object, so a call without arguments need not send "{}".
    if (body.empty()) {
        return json::Document{nlohmann::json::object(), {}};
    }
    return json::readDocument(
        std::string_view(reinterpret_cast<const char*>(body.data()), body.size()));
}

} // namespace

// Appends to the header list, so call it after the list has been assigned. Without the expose
// header, page script on another origin could not read Shell-Response.
void addCorsHeaders(SchemeResponse& response) {
    response.headers.emplace_back("Access-Control-Allow-Origin", "*");
    response.headers.emplace_back("Access-Control-Expose-Headers", "Shell-Response");
}

SchemeResponse plainTextAnswer(int status, std::string body) {
    SchemeResponse response{
        status, {{"Content-Type", "text/plain"}}, Bytes(body.begin(), body.end())};
    addCorsHeaders(response);
    return response;
}

SchemeResponse webviewGoneAnswer() {
    return plainTextAnswer(500, "failed to acquire webview reference");
}

namespace {

// A request read up to its body: the checks before the body in their order.
struct SchemeHead {
    BridgeRequest request;
    bool json = false;
    std::optional<std::string> unsupported; // the media type's message, reported at the body step
    SchemeRequest body;                     // only its body: collected or lent
};

Result<SchemeHead> decodeSchemeHead(SchemeRequest request, const PageAddress& page,
                                    UrlCache& urls) {
    SchemeHead head;
    BridgeRequest& out = head.request;
    out.page = page;

    // Command: the path without its leading "/", percent-decoded, read as UTF-8.
    std::string path;
    if (const Url* url = urls.parse(request.url)) {
        path = url->pathname();
    } else {
        path = request.url;
    }
    if (!path.empty() && path[0] == '/') {
        path.erase(0, 1);
    }
    out.command = encodeUtf8(decodeUtf8(percentDecode(path)));

    // Media type. An unsupported one is reported at the body step, after the headers.
    const std::string* contentType = findHeader(request.headers, "Content-Type");
    if (contentType != nullptr && isPrintableHeaderValue(*contentType)) {
        auto media = parseMediaType(*contentType);
        if (!media) {
            return fail("unknown content type");
        }
        if (!media->hasParameters && media->essence == "application/json") {
            head.json = true;
        } else if (media->hasParameters || media->essence != "application/octet-stream") {
            head.unsupported =
                "content type " + std::string(trim(*contentType)) + " is not implemented";
        }
    }

    // Invoke key.
    const std::string* key = findHeader(request.headers, "Shell-Invoke-Key");
    if (key == nullptr) {
        return fail("missing Shell-Invoke-Key header");
    }
    if (!isPrintableHeaderValue(*key)) {
        return fail("Shell-Invoke-Key header value must be a string");
    }
    out.invokeKey = *key;

    // Origin.
    const std::string* origin = findHeader(request.headers, "Origin");
    if (origin == nullptr) {
        return fail("missing Origin header");
    }
    if (!isPrintableHeaderValue(*origin)) {
        return fail("Origin header value must be a string");
    }
    const Url* originUrl = urls.parse(*origin);
    if (originUrl == nullptr) {
        return fail("Origin header is not a valid URL");
    }
    out.origin = *originUrl;

    // Callback ids.
    DOVREL_TRY_ASSIGN(out.callback, callbackHeader(request.headers, "Shell-Callback"));
    DOVREL_TRY_ASSIGN(out.error, callbackHeader(request.headers, "Shell-Error"));

    out.headers = std::move(request.headers);
    head.body.body = std::move(request.body);
    head.body.lentBody = request.lentBody;
    head.body.bodyOwner = std::move(request.bodyOwner);
    return head;
}

// The body by its media type: the last check.
Result<BridgeRequest> decodeSchemeBody(SchemeHead head) {
    BridgeRequest& out = head.request;
    if (head.unsupported) {
        return fail(*head.unsupported);
    }
    if (head.json) {
        DOVREL_TRY_ASSIGN(json::Document parsed, parseJsonBody(head.body.bodyBytes()));
        out.body = std::move(parsed.value);
        out.duplicates = std::move(parsed.duplicates);
    } else if (head.body.bodyOwner) {
        // Lent bytes are copied, because their owner goes away with the head while the request
        // lives on. A collected body can simply be moved.
        const auto lent = head.body.bodyBytes();
        out.body = Bytes(lent.begin(), lent.end());
    } else {
        out.body = std::move(head.body.body);
    }
    // out is a reference into head, so a plain return would copy the request.
    return std::move(out);
}

} // namespace

Result<BridgeRequest> decodeSchemeRequest(SchemeRequest request, const PageAddress& page,
                                          UrlCache& urls) {
    DOVREL_TRY_ASSIGN(auto head, decodeSchemeHead(std::move(request), page, urls));
    return decodeSchemeBody(std::move(head));
}

SchemeReceived receiveIpcRequest(SchemeRequest request, const PageAddress& page, bool webviewExists,
                                 UrlCache& urls, const KeyCheck& acceptsKey) {
    // Answered before any other check, since a CORS preflight does not carry the values of the
    // Shell headers that the later steps require.
    if (request.method == "OPTIONS") {
        SchemeResponse response{200, {{"Access-Control-Allow-Headers", "*"}}, {}};
        addCorsHeaders(response);
        return response;
    }
    if (request.method != "POST") {
        return plainTextAnswer(405, "only POST and OPTIONS are allowed");
    }
    if (!webviewExists) {
        return webviewGoneAnswer();
    }
    // Bodies past the limits were not collected (or are refused here when a backend collected
    // them anyway): nothing of them is parsed or kept.
    if (request.refusal == SchemeRequest::Refusal::TooLarge ||
        request.bodyBytes().size() > kMaxRequestBody) {
        // A body of exactly 33554432 bytes (32 MiB) still passes; one byte more ends here.
        return plainTextAnswer(500, requestTooLargeText());
    }
    if (request.refusal == SchemeRequest::Refusal::BudgetSpent) {
        return plainTextAnswer(500, tooMuchInFlightText());
    }
    auto head = decodeSchemeHead(std::move(request), page, urls);
    if (!head) {
        return plainTextAnswer(500, head.error().description);
    }
    // Another launch's key: nothing of the body is parsed, and the bridge answers nothing.
    if (!acceptsKey(head->request.invokeKey)) {
        return ForeignKey{};
    }
    auto decoded = decodeSchemeBody(std::move(*head));
    if (!decoded) {
        return plainTextAnswer(500, decoded.error().description);
    }
    return std::move(*decoded);
}

// The status is 200 for errors too. The page tells the outcome from Shell-Response, and for a
// success the content type says whether the body is JSON or raw bytes.
SchemeResponse schemeAnswer(BridgeResponse response) {
    SchemeResponse out;
    out.status = 200;
    switch (response.kind) {
    case BridgeResponse::Kind::OkJson:
        out.headers = {{"Content-Type", "application/json"}, {"Shell-Response", "ok"}};
        out.body.assign(response.json.begin(), response.json.end());
        break;
    case BridgeResponse::Kind::OkRaw:
        out.headers = {{"Content-Type", "application/octet-stream"}, {"Shell-Response", "ok"}};
        out.body = std::move(response.bytes);
        break;
    case BridgeResponse::Kind::Error: {
        const std::string text = json::write(response.error);
        out.headers = {{"Content-Type", "application/json"}, {"Shell-Response", "error"}};
        out.body.assign(text.begin(), text.end());
        break;
    }
    }
    // Has to follow the switch, whose cases replace the whole header list.
    addCorsHeaders(out);
    return out;
}

std::string normalizedAssetPath(const std::string& url) {
    std::string path = url;
    // Cut before decoding, so an encoded "%3F" remains part of the file name.
    if (auto cut = path.find_first_of("?#"); cut != std::string::npos) {
        path.erase(cut);
    }
    constexpr std::string_view kPrefix = "shell://localhost";
    if (path.starts_with(kPrefix)) {
        path.erase(0, kPrefix.size());
    }
    if (!path.empty() && path.back() == '/') {
        path.pop_back();
    }
    path = percentDecode(path);
    if (!path.empty() && path[0] == '/') {
        path.erase(0, 1);
    }
    return path.empty() ? "index.html" : path;
}

// Names the one origin passed in, where addCorsHeaders would allow every origin.
SchemeResponse assetNotFoundAnswer(const std::string& path, const std::string& allowOrigin) {
    const std::string body = "asset not found: " + path;
    return SchemeResponse{
        500,
        {{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", allowOrigin}},
        Bytes(body.begin(), body.end())};
}

} // namespace dovrel
