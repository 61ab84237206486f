// A call environment for tests and benchmarks: its own stores and channel queue, a context
// when one is given, and a script sink that records the scripts it would evaluate in the page
// `page` (web view "main"), the only page there is.
#pragma once

#include "app/AppContext.h"
#include "bridge/Channel.h"
#include "bridge/CommandCall.h"
#include "bridge/Events.h"
#include "bridge/ResourceStore.h"

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dovrel::test {

class TestCallEnvironment final : public CallEnvironment, public ScriptSink {
public:
    explicit TestCallEnvironment(std::shared_ptr<const AppContext> context = nullptr)
        : appContext(std::move(context)) {
        openDocument();
    }

    const AppContext& context() const override {
        if (!appContext) {
            std::abort(); // a test that reads the context must give one
        }
        return *appContext;
    }
    ResourceStore& applicationResources() override { return app; }
    ResourceStore* windowResources(const std::string& label) override {
        return label == "main" ? &window : nullptr;
    }
    ResourceStore* webviewResources(const std::string& label) override {
        return label == "main" ? &webview : nullptr;
    }
    ChannelQueue& channelQueue() override { return queue; }
    ScriptSink& scriptSink() override { return *this; }
    void evaluate(const PageAddress& to, std::string script) override {
        if (to == page) {
            scripts.push_back(std::move(script));
        }
    }
    void runCallback(const PageAddress& to, CallbackCall call) override {
        evaluate(to, callbackCallScript(call));
    }
    EventBus& events() override { return eventBus; }

    // A call of `plugin|command` from `page` (this environment's page unless given).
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
                           .environment = this};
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

    std::shared_ptr<const AppContext> appContext;
    ResourceStore app, window, webview;
    ChannelQueue queue;
    PageAddress page{"main", 1, 1};
    std::vector<std::string> scripts;
    EventBus eventBus{*this};
};

} // namespace dovrel::test
