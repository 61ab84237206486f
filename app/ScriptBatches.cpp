// Gathering page scripts per web view and evaluating each batch as one script.
#include "app/ScriptBatches.h"

#include <algorithm>

namespace dovrel {
namespace {

// A batch this large goes out at once rather than waiting for the others.
constexpr std::size_t kMaxBatchBytes = 1 << 20;

} // namespace

void ScriptBatches::add(const PageAddress& page, std::string script) {
    if (!scheduled_) {
        // The first script since the last flush goes at once, so a lone answer waits for
        // nothing; those that follow it in this turn of the loop are gathered.
        schedule();
        if (NativeWebView* view = resolve_(page)) {
            view->evaluateScript(script);
        }
        return;
    }
    auto batch = std::ranges::find_if(batches_, [&](const Batch& b) { return b.page == page; });
    if (batch == batches_.end()) {
        batches_.push_back(Batch{.page = page, .scripts = {}, .size = 0});
        batch = batches_.end() - 1;
    }
    batch->size += script.size();
    batch->scripts.push_back(std::move(script));
    if (batch->size >= kMaxBatchBytes) {
        Batch full = std::move(*batch);
        batches_.erase(batch);
        if (NativeWebView* view = resolve_(full.page)) {
            evaluate(*view, full);
        }
    }
}

void ScriptBatches::schedule() {
    scheduled_ = true;
    loop_.post([this, alive = std::weak_ptr<int>(alive_)] {
        if (!alive.expired()) {
            flush();
        }
    });
}

void ScriptBatches::flush() {
    scheduled_ = false;
    std::vector<Batch> batches = std::move(batches_);
    batches_.clear();
    for (Batch& batch : batches) {
        // A page that has gone (another document, or the web view with it) gets nothing, and
        // its successor gets nothing of its.
        if (NativeWebView* view = resolve_(batch.page)) {
            evaluate(*view, batch);
        }
    }
}

std::string ScriptBatches::batchScript(const std::vector<std::string>& scripts,
                                       std::size_t size) {
    // Each script becomes the body of a function, and one loop runs them with its own try
    // block: a try block written around every script made a batch four times slower in the
    // engine, one inside a loop costs next to nothing. The newline before each closing brace
    // ends a line comment a script may end with.
    constexpr std::string_view open =
        "(function (scripts) { for (let i = 0; i < scripts.length; i++) { try { scripts[i]() } "
        "catch (e) { setTimeout(() => { throw e }) } } })([\n";
    constexpr std::string_view before = "() => {\n";
    constexpr std::string_view after = "\n},\n";
    constexpr std::string_view close = "])";
    std::string text;
    text.reserve(size + open.size() + close.size() + scripts.size() * (before.size() + after.size()));
    text += open;
    for (const std::string& script : scripts) {
        text += before;
        text += script;
        text += after;
    }
    text += close;
    return text;
}

void ScriptBatches::evaluate(NativeWebView& view, const Batch& batch) {
    if (batch.scripts.size() == 1) {
        view.evaluateScript(batch.scripts.front());
        return;
    }
    view.evaluateScript(batchScript(batch.scripts, batch.size));
}

} // namespace dovrel
