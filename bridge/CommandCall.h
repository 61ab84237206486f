// Thread: any (a call moves to a worker with its command). What a command handler receives for
// one page call: only facts of this call; what lives longer reaches a plugin when it is made.
#pragma once

#include "base/JsonReader.h"
#include "base/Url.h"
#include "bridge/AccessRules.h"
#include "bridge/BridgeRequest.h"
#include "bridge/BridgeResponder.h"

#include <optional>
#include <string>
#include <vector>

namespace dovrel {

struct CommandCall {
    std::string plugin;  // "window" of "plugin:window|title"; empty for application commands
    std::string command; // "title"; the whole string for application commands
    Payload payload;
    HttpHeaders headers;
    Url origin;
    PageAddress page; // the calling web view (by label) and document
    std::string windowLabel;
    // The matching access entries; absent when the call was let through without a check.
    std::optional<std::vector<const ResolvedCommand*>> grants;
    BridgeResponder responder;
    // Members repeated in the payload's nested objects (the last one was kept).
    std::vector<json::DuplicateMember> duplicates;

    // Answers with a command's result: a JSON value, or an error message.
    void respond(Result<nlohmann::json> result);
    // The same for an object whose members keep the order they were written in.
    void respondOrdered(Result<nlohmann::ordered_json> result);
    // Answers with an error.
    void respond(std::unexpected<Error> error) {
        responder.respond(BridgeResponse::fail(error.error().description));
    }
    void respondRaw(Bytes bytes) { responder.respond(BridgeResponse::okRaw(std::move(bytes))); }
};

} // namespace dovrel
