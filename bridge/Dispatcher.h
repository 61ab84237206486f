// The dispatcher: every decoded bridge request goes through it. It checks the invoke key,
// classifies the caller's origin, asks the access rules for grants, and routes the call to the
// plugin that owns the command, answering the page itself when nothing may run or answer.
#pragma once

#include "bridge/AccessRules.h"
#include "bridge/BridgeRequest.h"
#include "bridge/BridgeResponder.h"
#include "bridge/CommandCall.h"
#include "bridge/ServiceList.h"

#include <functional>
#include <string>
#include <string_view>

namespace dovrel {

// The command that fetches parked channel data; it passes the access gate from any page.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__SHELL_CHANNEL__|fetch";

struct CommandAddress {
    bool isPlugin = false;
    std::string plugin;
    std::string command;
};

// "plugin:a|b|c" -> a / b; "plugin:a" -> a / ""; anything else is an application command.
CommandAddress splitCommand(std::string_view command);

// Compares without an early exit, so timing does not tell how much of a key was right.
bool constantTimeEquals(std::string_view a, std::string_view b);

class Dispatcher {
public:
    using ErrorLog = std::function<void(std::string_view line)>;

    Dispatcher(std::string invokeKey, const AccessRules& rules, OriginClassifier classifier,
               const ServiceList& services, CallEnvironment& environment, ErrorLog log);

    // Answers through `responder` exactly once, or drops the request (wrong invoke key).
    void dispatch(BridgeRequest request, BridgeResponder responder, const std::string& window);

private:
    std::string invokeKey_;
    const AccessRules& rules_;
    OriginClassifier classifier_;
    const ServiceList& services_;
    CallEnvironment& environment_;
    ErrorLog log_;
};

} // namespace dovrel
