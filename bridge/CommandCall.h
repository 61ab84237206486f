// What a command handler receives for one page call, and the environment commands work in.
#pragma once

#include "base/Url.h"
#include "bridge/AccessRules.h"
#include "bridge/BridgeRequest.h"
#include "bridge/BridgeResponder.h"

#include <optional>
#include <string>
#include <vector>

namespace dovrel {

class AppContext;
class ChannelQueue;
class EventBus;
class ScriptSink;
class ResourceStore;

// The application state commands reach through a call.
class CallEnvironment {
public:
    virtual ~CallEnvironment() = default;
    virtual const AppContext& context() const = 0;
    virtual ResourceStore& applicationResources() = 0;
    virtual ResourceStore* windowResources(const std::string& label) = 0;
    virtual ResourceStore* webviewResources(const std::string& label) = 0;
    // Channels: the parked-message queue, and where their scripts go.
    virtual ChannelQueue& channelQueue() = 0;
    virtual ScriptSink& scriptSink() = 0;
    // The listener registry of every web view, and event delivery.
    virtual EventBus& events() = 0;
};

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
    CallEnvironment* environment = nullptr;

    // Answers with a command's result: a JSON value, or an error message.
    void respond(Result<nlohmann::json> result);
    void respondRaw(Bytes bytes) { responder.respond(BridgeResponse::okRaw(std::move(bytes))); }
};

} // namespace dovrel
