// Script messages as any frame can post them: decoded or refused with a console.error, and the
// answer scripts for what decodes written without failing.
#include "base/Url.h"
#include "bridge/ScriptMessageCarrier.h"
#include "fuzz/FuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dovrel;
    static const Url frame = Url::parse("https://dovrel.com/desktop").value();
    auto request = decodeScriptMessage(fuzz::text(data, size), frame, PageAddress{"main", 1, 1});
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
