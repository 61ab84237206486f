// Dispatch: key, origin, grants, split, gate, route.
#include "bridge/Dispatcher.h"

#include <cstring>

namespace dovrel {

CommandAddress splitCommand(std::string_view command) {
    constexpr std::string_view kPrefix = "plugin:";
    if (!command.starts_with(kPrefix)) {
        return {false, {}, std::string(command)};
    }
    std::string_view rest = command.substr(kPrefix.size());
    const std::size_t bar = rest.find('|');
    if (bar == std::string_view::npos) {
        return {true, std::string(rest), {}};
    }
    std::string_view name = rest.substr(bar + 1);
    return {true, std::string(rest.substr(0, bar)), std::string(name.substr(0, name.find('|')))};
}

bool constantTimeEquals(std::string_view a, std::string_view b) {
    unsigned difference = a.size() == b.size() ? 0u : 1u;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const unsigned char x = a.empty() ? 0 : static_cast<unsigned char>(a[i % a.size()]);
        difference |= x ^ static_cast<unsigned char>(b[i]);
    }
    return difference == 0;
}

Dispatcher::Dispatcher(std::string invokeKey, const AccessRules& rules, OriginClassifier classifier,
                       const PluginList& plugins, TaskSpawner& workers, ErrorLog log)
    : invokeKey_(std::move(invokeKey)), rules_(rules), classifier_(std::move(classifier)),
      plugins_(plugins), workers_(workers), log_(std::move(log)) {}

bool Dispatcher::acceptsKey(std::string_view key) {
    if (constantTimeEquals(key, invokeKey_)) {
        return true;
    }
    if (auto line = wrongKeys_.note(kWrongKeyLine)) {
        log_(*line);
    }
    return false;
}

bool Dispatcher::holdsKey(std::string_view text) {
    if (::memmem(text.data(), text.size(), invokeKey_.data(), invokeKey_.size()) != nullptr) {
        return true;
    }
    if (auto line = wrongKeys_.note(kWrongKeyLine)) {
        log_(*line);
    }
    return false;
}

void Dispatcher::reportRefusedFrameInput(const Error& error) {
    if (auto line = frameRefusals_.note(std::string(kRefusedFrameInputLine) + error.description)) {
        log_(*line);
    }
}

void Dispatcher::flushReports() {
    for (ThrottledLine* reports : {&wrongKeys_, &frameRefusals_}) {
        if (auto line = reports->flush()) {
            log_(*line);
        }
    }
}

void Dispatcher::dispatch(BridgeRequest request, BridgeResponder responder,
                          const std::string& window) {
    // Only pages of this launch hold the key; anything else gets no answer at all.
    if (!acceptsKey(request.invokeKey)) {
        return;
    }
    // Origin and grants. A frame's origin is what its web process says, and a compromised one
    // may claim the product's: it counts only under the main-frame page the UI process saw
    // commit itself, a local page for a local origin, a page of the product's for any other.
    const CallOrigin origin = classifier_.classify(request.origin);
    const bool local = origin.kind == CallOrigin::Kind::Local;
    const bool believed = local ? request.mainFrame == MainFrameShows::LocalPage
                                : request.mainFrame != MainFrameShows::Other;
    auto grants = believed ? rules_.resolve(request.command, window, request.page.webview, origin)
                           : std::nullopt;

    CommandAddress address = splitCommand(request.command);

    CommandCall call{.plugin = address.plugin,
                     .command = address.command,
                     .payload = std::move(request.body),
                     .headers = std::move(request.headers),
                     .origin = std::move(request.origin),
                     .page = std::move(request.page),
                     .windowLabel = window,
                     .grants = std::nullopt,
                     .responder = std::move(responder),
                     .duplicates = std::move(request.duplicates)};

    // Parked channel data needs no grant, but it is the product's: a page that holds the key
    // and is not of the product's origins (a frame that was handed it) finds none.
    if (request.command == kChannelFetchCommand) {
        if (!believed || (!local && !rules_.trusts(window, call.page.webview, origin))) {
            call.responder.respond(BridgeResponse::fail("data not found"));
            return;
        }
    }
    // The gate: application commands of a local page pass when the program has no rules for
    // them; everything else needs a grant, except fetching parked channel data.
    const bool localApplicationCommand =
        !address.isPlugin && local && believed && !rules_.hasApplicationRules();
    if (!localApplicationCommand) {
        if (request.command != kChannelFetchCommand && !grants) {
            call.responder.respond(
                BridgeResponse::fail("Command " + request.command + " not allowed by ACL"));
            return;
        }
        call.grants = std::move(grants);
    }

    // Route. The program has no application commands: its handler takes none.
    if (!address.isPlugin) {
        call.responder.respond(BridgeResponse::fail("Command " + address.command + " not found"));
        return;
    }
    const Plugin* plugin = plugins_.find(address.plugin);
    if (plugin == nullptr) {
        call.responder.respond(BridgeResponse::fail("plugin " + address.plugin + " not found"));
        return;
    }
    const Command* command = plugin->command(address.command);
    if (command == nullptr) {
        call.responder.respond(BridgeResponse::fail("Command " + address.command + " not found"));
        return;
    }
    if (command->runs == Runs::OnUiThread) {
        command->handler(call);
        return;
    }
    workers_.spawn([handler = command->handler,
                    held = std::make_shared<CommandCall>(std::move(call))] { handler(*held); });
}

} // namespace dovrel
