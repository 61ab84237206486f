// Emitting one event to 100 subscriptions spread over the registry: the registry walk, the
// matching and the delivery scripts, with a sink that only takes the scripts.
#include "bridge/Events.h"

#include <benchmark/benchmark.h>

namespace {

using namespace dovrel;

class CountingSink final : public ScriptSink {
public:
    void evaluate(const PageAddress&, std::string script) override { bytes += script.size(); }
    void runCallback(const PageAddress&, CallbackCall call) override { bytes += call.value.size(); }
    std::size_t bytes = 0;
};

// 10 web views with 10 subscriptions each to the emitted name, plus other names beside them.
void fill(EventBus& bus) {
    for (int view = 0; view < 10; ++view) {
        const PageAddress page{"view" + std::to_string(view), 1, 1};
        const std::string& label = page.webview;
        bus.openDocument(page);
        for (int i = 0; i < 10; ++i) {
            const EventTarget target =
                i % 2 == 0 ? EventTarget{} : EventTarget{EventTarget::Kind::Window, label};
            (void)bus.listen(page, "progress", target, std::uint32_t(i));
            (void)bus.listen(page, "other-" + std::to_string(i), target, std::uint32_t(i));
        }
    }
}

void EmitToHundredSubscriptions(benchmark::State& state) {
    CountingSink sink;
    EventBus bus(sink);
    fill(bus);
    const nlohmann::json payload = {{"done", 42}, {"total", 100}, {"file", "report.pdf"}};
    for (auto _ : state) {
        bus.emit("progress", payload, EventFilter::all());
    }
    state.SetItemsProcessed(state.iterations() * 100);
    benchmark::DoNotOptimize(sink.bytes);
}
BENCHMARK(EmitToHundredSubscriptions);

// The same registry, emitted to one window: the matching table picks 55 of the 100.
void EmitToOneWindow(benchmark::State& state) {
    CountingSink sink;
    EventBus bus(sink);
    fill(bus);
    const nlohmann::json payload = {{"done", 42}, {"total", 100}, {"file", "report.pdf"}};
    const EventFilter filter = EventFilter::to({EventTarget::Kind::Window, "view3"});
    for (auto _ : state) {
        bus.emit("progress", payload, filter);
    }
    benchmark::DoNotOptimize(sink.bytes);
}
BENCHMARK(EmitToOneWindow);

} // namespace
