// A call environment for tests and benchmarks: its own stores and channel queue, a context
// when one is given, and a channel sink that records the scripts it would evaluate.
#pragma once

#include "app/AppContext.h"
#include "bridge/Channel.h"
#include "bridge/CommandCall.h"
#include "bridge/Events.h"
#include "bridge/ResourceStore.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace dovrel::test {

class TestCallEnvironment final : public CallEnvironment, public ScriptSink {
public:
    explicit TestCallEnvironment(std::shared_ptr<const AppContext> context = nullptr)
        : appContext(std::move(context)) {}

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
    std::uint64_t webviewGeneration(const std::string& label) const override {
        return label == "main" ? generation : 0;
    }
    void evaluate(const std::string& label, std::uint64_t gen, std::string script) override {
        if (label == "main" && gen == generation) {
            scripts.push_back(std::move(script));
        }
    }
    void evaluateInCurrent(const std::string& label, std::string script, ScriptErrors) override {
        evaluate(label, generation, std::move(script));
    }
    EventBus& events() override { return eventBus; }

    std::shared_ptr<const AppContext> appContext;
    ResourceStore app, window, webview;
    ChannelQueue queue;
    std::uint64_t generation = 1;
    std::vector<std::string> scripts;
    EventBus eventBus{*this};
};

} // namespace dovrel::test
