// What plugins depend on, for tests and benchmarks: the headless platform, a window registry
// holding the web view "main" (without native objects), its own stores, channel queue and event
// bus, and a script sink that records the scripts it would evaluate in the page `page`, the only
// page there is.
#pragma once

#include "bridge/Channel.h"
#include "bridge/CommandCall.h"
#include "bridge/Events.h"
#include "bridge/Plugin.h"
#include "bridge/PluginDependencies.h"
#include "bridge/ResourceStore.h"
#include "bridge/WindowRegistry.h"
#include "menu/ShownMenus.h"
#include "platform/headless/HeadlessPlatform.h"

#include <optional>
#include <string>
#include <vector>

namespace dovrel::test {

class TestPluginHost final : public ScriptSink {
public:
    explicit TestPluginHost(const OsProfile& os = kMacOsProfile) : platform(os) { openDocument(); }
    // Held objects go first: a menu item's channel tells the page it ended as it goes.
    ~TestPluginHost() override {
        windows.clearResources();
        app.clear();
    }

    PluginDependencies dependencies() {
        return PluginDependencies{.os = platform.os,
                                  .identity = identity,
                                  .paths = paths,
                                  .ui = platform.eventLoop,
                                  .tasks = platform.tasks,
                                  .windowSystem = platform.windowSystem,
                                  .notifications = platform.notificationCenter,
                                  .windows = windows,
                                  .applicationResources = app,
                                  .events = eventBus,
                                  .channels = queue,
                                  .scripts = *this,
                                  .menus = menus,
                                  .menuNodes = menuNodes};
    }

    void evaluate(const PageAddress& to, std::string script) override {
        if (to == page) {
            scripts.push_back(std::move(script));
        }
    }
    void runCallback(const PageAddress& to, CallbackCall call) override {
        evaluate(to, callbackCallScript(call));
    }

    // A call of `plugin|command` from `page` (this host's page unless given).
    CommandCall call(std::string plugin, std::string command, Payload payload,
                     BridgeResponder responder, std::optional<PageAddress> from = std::nullopt) {
        return CommandCall{.plugin = std::move(plugin),
                           .command = std::move(command),
                           .payload = std::move(payload),
                           .headers = {},
                           .origin = Url::parse("https://dovrel.com").value(),
                           .page = from.value_or(page),
                           .windowLabel = "main",
                           .grants = std::nullopt,
                           .responder = std::move(responder),
                           .duplicates = {}};
    }
    // Runs the command of `call` as the dispatcher would (a worker-pool command as a task of the
    // headless pool, which runs before this returns); false when `plugin` has no such command.
    bool handle(const Plugin& plugin, CommandCall& call) {
        const Command* command = plugin.command(call.command);
        if (command == nullptr) {
            return false;
        }
        if (command->runs == Runs::OnUiThread) {
            command->handler(call);
        } else {
            platform.tasks.spawn([&] { command->handler(call); });
        }
        platform.eventLoop.runPending();
        return true;
    }
    // The answer of `plugin|command` with `payload` (and `headers`), or nothing when there is
    // no such command.
    std::optional<BridgeResponse> run(const Plugin& plugin, const std::string& command,
                                      Payload payload, HttpHeaders headers = {}) {
        std::optional<BridgeResponse> answer;
        CommandCall c = call(
            plugin.name, command, std::move(payload),
            BridgeResponder(platform.eventLoop, [&](BridgeResponse r) { answer = std::move(r); }));
        c.headers = std::move(headers);
        if (!handle(plugin, c)) {
            return std::nullopt;
        }
        return answer;
    }

    // The answer of `plugin|command` as text: its JSON, {"error": …}, or "<no such command>".
    std::string answerText(const Plugin& plugin, const std::string& command,
                           nlohmann::json payload = nlohmann::json::object()) {
        auto answer = run(plugin, command, std::move(payload));
        if (!answer) {
            return "<no such command>";
        }
        return answer->kind == BridgeResponse::Kind::Error
                   ? nlohmann::json{{"error", answer->error}}.dump()
                   : answer->json;
    }

    // The channel messages the page received, in order: the JSON each carried.
    std::vector<nlohmann::json> channelMessages() const {
        std::vector<nlohmann::json> out;
        for (const std::string& script : scripts) {
            const std::string open = "{ message: ";
            const auto start = script.find(open);
            const auto end = script.rfind(", index: ");
            if (start != std::string::npos && end != std::string::npos) {
                out.push_back(nlohmann::json::parse(
                    script.substr(start + open.size(), end - start - open.size())));
            }
        }
        return out;
    }

    static WindowRegistry registryWithMain() {
        WindowRegistry registry;
        registry.add("main", AppWindow{}); // instance 1
        return registry;
    }

    // The web view shows another document from now on.
    void navigate() {
        ++page.document;
        openDocument();
    }
    void openDocument() {
        queue.openDocument(page);
        eventBus.openDocument(page);
    }

    HeadlessPlatform platform;
    AppIdentity identity{.name = "Dovrel", .version = "0.1.0", .identifier = "com.dovrel.desktop"};
    PathEnvironment paths;
    WindowRegistry windows = registryWithMain();
    ResourceStore app;
    ResourceStore& window = *windows.windowResources("main");
    ResourceStore& webview = *windows.webviewResources("main");
    ChannelQueue queue;
    PageAddress page{"main", 1, 1};
    std::vector<std::string> scripts;
    EventBus eventBus{*this};
    menu::MenuNodes menuNodes;
    menu::ShownMenus menus{platform.menuSystem, platform.os, identity.name};
};

} // namespace dovrel::test
