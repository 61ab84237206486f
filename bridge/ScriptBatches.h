// Scripts for pages. The first script of a turn of the event loop is evaluated at once; those
// that follow it in the same turn are gathered per page and evaluated together once the loop is
// free. Each evaluation is a round trip to the web engine's process, so a burst of channel
// messages, events or answers costs a few evaluations instead of thousands, while a lone answer
// waits for nothing. The scripts run in the order they were handed over, and as far as the page
// can tell each runs on its own: one that throws stops none of those after it, and its exception
// reaches the page as an uncaught error.
//
// Thread: any for the `ScriptSink` entries (they hand the script to the UI thread); UI for the
// rest.
#pragma once

#include "bridge/ScriptSink.h"
#include "platform/EventLoop.h"
#include "platform/NativeWebView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dovrel {

class ScriptBatches final : public ScriptSink {
public:
    // The web view that still shows `page`, else null.
    using Resolve = std::function<NativeWebView*(const PageAddress& page)>;

    ScriptBatches(EventLoop& loop, Resolve resolve) : loop_(loop), resolve_(std::move(resolve)) {}

    // ScriptSink: hands the script to the UI thread, then adds it there.
    void evaluate(const PageAddress& page, std::string script) override;
    void runCallback(const PageAddress& page, CallbackCall call) override;

    // UI thread only.
    void add(const PageAddress& page, std::string script);
    void addCallback(const PageAddress& page, CallbackCall call);
    // Scripts gathered and not yet handed to their web views.
    std::size_t waiting() const;

    // One piece of a batch: a script, or a callback call (its value in `text`).
    struct Entry {
        std::string text;
        std::optional<std::uint32_t> callback;
    };
    // The one script that runs `entries` in order, each as if evaluated alone.
    static std::string batchScript(const std::vector<Entry>& entries, std::size_t size);

private:
    struct Batch {
        PageAddress page;
        std::vector<Entry> entries;
        std::size_t size = 0;
    };
    void add(const PageAddress& page, Entry entry);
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
