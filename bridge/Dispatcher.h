// Thread: UI. The dispatcher: every decoded bridge request goes through it. It checks the invoke
// key, classifies the caller's origin, asks the access rules for grants, and routes the call to the
// plugin that owns the command, answering the page itself when nothing may run or answer.
#pragma once

#include "base/TaskPool.h"
#include "base/ThrottledLine.h"
#include "bridge/AccessRules.h"
#include "bridge/BridgeRequest.h"
#include "bridge/BridgeResponder.h"
#include "bridge/Channel.h"
#include "bridge/CommandCall.h"
#include "bridge/Plugin.h"

#include <functional>
#include <string>
#include <string_view>

namespace dovrel {

struct CommandAddress {
    bool isPlugin = false;
    std::string plugin;
    std::string command;
};

// "plugin:a|b|c" -> a / b; "plugin:a" -> a / ""; anything else is an application command.
CommandAddress splitCommand(std::string_view command);

// Standard-error lines of requests the bridge drops; the second is followed by the reason.
inline constexpr std::string_view kWrongKeyLine =
    "dovrel: dropped a bridge request that carried a wrong invoke key";
inline constexpr std::string_view kRefusedFrameInputLine = "dovrel: refused what a frame sent: ";

// Compares without an early exit, so timing does not tell how much of a key was right.
bool constantTimeEquals(std::string_view a, std::string_view b);

class Dispatcher {
public:
    using ErrorLog = std::function<void(std::string_view line)>;

    Dispatcher(std::string invokeKey, const AccessRules& rules, OriginClassifier classifier,
               const PluginList& plugins, TaskSpawner& workers, ErrorLog log);

    // Answers through `responder` exactly once, or drops the request (wrong invoke key).
    void dispatch(BridgeRequest request, BridgeResponder responder, const std::string& window);

    // Whether `key` is this launch's invoke key. A wrong one is reported on standard error, at
    // most once a second with the number of others since: a page can send them at will.
    bool acceptsKey(std::string_view key);
    // Whether `text` holds this launch's invoke key anywhere (a scan, linear in the text); text
    // without it is reported as a wrong key.
    bool holdsKey(std::string_view text);
    // What a frame sent that is neither a message nor a call, reported like a wrong key.
    void reportRefusedFrameInput(const Error& error);
    // Writes what the throttled reports still hold: the program is ending.
    void flushReports();

    const OriginClassifier& classifier() const { return classifier_; }
    // Whether the access table trusts a page at `page`, shown in the window `window`: one of the
    // product's pages, whose frames' claimed origins may then be believed.
    bool trustsPage(std::string_view window, const Url& page) const {
        return rules_.trusts(window, window, classifier_.classify(page));
    }

private:
    std::string invokeKey_;
    const AccessRules& rules_;
    OriginClassifier classifier_;
    const PluginList& plugins_;
    TaskSpawner& workers_;
    ErrorLog log_;
    ThrottledLine wrongKeys_;
    ThrottledLine frameRefusals_;
};

} // namespace dovrel
