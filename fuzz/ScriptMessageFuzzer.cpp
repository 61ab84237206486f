// Frame messages and calls as a web process hands them over (the frame's URL or origin, then what
// any frame can post or call): decoded or refused. A message's text is decoded as a script message
// judged by that URL or refused with a console.error, and the answer scripts for what decodes are
// written without failing; a call is received as the request it stands for, and its answer reads
// back as written, and its headers decode the same by either of their readers. What the decoders
// keep from one input to the next (the parsed addresses) stays within its bound whatever the input.
#include "base/Url.h"
#include "bridge/SchemeCarrier.h"
#include "bridge/ScriptMessageCarrier.h"
#include "fuzz/FuzzInput.h"
#include "platform/FrameCall.h"
#include "platform/FrameMessage.h"

#include <cstdlib>

namespace {

constexpr std::string_view kKey = "0123456789abcdefghij";
constexpr std::size_t kCachedUrls = 16;

void receiveCall(std::string_view input) {
    using namespace dovrel;
    auto call = decodeFrameCall(input, kKey);
    if (!call) {
        return;
    }
    static UrlCache urls(kCachedUrls); // shared between inputs, as between calls
    auto received =
        receiveIpcRequest(schemeRequestOf(std::move(*call), nullptr), PageAddress{"main", 1, 1},
                          true, urls, [](std::string_view key) { return key == kKey; });
    if (urls.keptTextBytes() > kCachedUrls * UrlCache::kMaxKeptLength) {
        std::abort(); // an input made the cache keep more than its bound
    }
    const auto* answer = std::get_if<SchemeResponse>(&received);
    if (answer == nullptr) {
        return;
    }
    const FrameAnswerHead written = frameAnswerHeadOf(*answer);
    if (decodeFrameAnswerName(frameAnswerName(written)) != written) {
        std::abort();
    }
}

// A call's headers are read in one pass when they are in the sender's own shape, and by the JSON
// parser otherwise; the two agree. The same headers with a space after them, which only the
// parser takes, decode to the same pairs or fail with the same reason.
void compareHeaderReaders(std::string_view input) {
    using namespace dovrel;
    auto origin = splitWithLength(input);
    auto url = origin ? splitWithLength(origin->rest) : origin;
    auto headers = url ? splitWithLength(url->rest) : url;
    if (!headers || headers->first.size() >= kMaxFrameCallHeaders) {
        return;
    }
    const std::string spaced = encodeFrameCall(origin->first, url->first,
                                               std::string(headers->first) + " ", headers->rest);
    const auto direct = decodeFrameCall(input, kKey);
    const auto parsed = decodeFrameCall(spaced, kKey);
    if (direct.has_value() != parsed.has_value() ||
        (direct && direct->headers != parsed->headers) ||
        (!direct && direct.error().description != parsed.error().description)) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dovrel;
    const std::string_view input = fuzz::text(data, size);
    receiveCall(input);
    compareHeaderReaders(input);
    auto message = decodeFrameMessage(input);
    if (!message) {
        return 0;
    }
    // One encoding per message: what decodes is written back byte for byte.
    if (encodeFrameMessage(message->frameUrl, message->body) != input) {
        std::abort();
    }
    auto frame = Url::parse(message->frameUrl);
    if (!frame) {
        return 0;
    }
    auto request = decodeScriptMessage(message->body, *frame, PageAddress{"main", 1, 1});
    if (!request) {
        if (consoleErrorScript(request.error().description).empty()) {
            std::abort();
        }
        return 0;
    }
    // The payload goes back as an answer of both kinds.
    if (const auto* payload = std::get_if<nlohmann::json>(&request->body)) {
        callbackScript(BridgeResponse::ok(*payload), request->callback, request->error);
        callbackScript(BridgeResponse::fail(*payload), request->callback, request->error);
    }
    return 0;
}
