// Frame messages as a web process hands them over (the frame's URL, then what any frame can
// post): decoded or refused, the text decoded as a script message judged by that URL or refused
// with a console.error, and the answer scripts for what decodes written without failing.
#include "base/Url.h"
#include "bridge/ScriptMessageCarrier.h"
#include "fuzz/FuzzInput.h"
#include "platform/FrameMessage.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dovrel;
    const std::string_view input = fuzz::text(data, size);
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
