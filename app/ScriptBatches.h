// Scripts for pages. The first script of a turn of the event loop is evaluated at once; those
// that follow it in the same turn are gathered per web view and evaluated together once the loop
// is free. Each evaluation is a round trip to the web engine's process, so a burst of channel
// messages, events or answers costs a few evaluations instead of thousands, while a lone answer
// waits for nothing. The scripts run in the order they were handed over. In a batch, scripts
// that keep their errors to themselves run back to back; one that may throw runs in its own try
// block, so it does not stop those after it, and its exception is re-thrown from a task of its
// own as an uncaught error of the page. (A try block per script costs the engine about four
// times as much, so contained scripts go without.)
#pragma once

#include "bridge/ScriptSink.h"
#include "platform/EventLoop.h"
#include "platform/NativeWebView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dovrel {

class ScriptBatches {
public:
    // The web view `label` if it is still the instance numbered `generation`, else null.
    using Resolve = std::function<NativeWebView*(const std::string& label, std::uint64_t)>;

    ScriptBatches(EventLoop& loop, Resolve resolve) : loop_(loop), resolve_(std::move(resolve)) {}

    // UI thread only.
    void add(const std::string& label, std::uint64_t generation, std::string script,
             ScriptErrors errors);

private:
    struct Batch {
        std::string label;
        std::uint64_t generation = 0;
        std::vector<std::pair<std::string, ScriptErrors>> scripts;
        std::size_t size = 0;
    };
    void schedule();
    void flush();
    static void evaluate(NativeWebView& view, const Batch& batch);

    EventLoop& loop_;
    Resolve resolve_;
    std::vector<Batch> batches_;
    bool scheduled_ = false;
    // Lets a flush posted to the loop tell whether this object still exists.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace dovrel
