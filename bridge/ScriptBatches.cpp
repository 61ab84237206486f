// Gathering page scripts per web view and evaluating each batch as one script.
#include "bridge/ScriptBatches.h"

#include "bridge/PageScripts.h"
#include "bridge/ScriptTemplate.h"

#include <algorithm>

namespace dovrel {
namespace {

// A batch this large goes out at once rather than waiting for the others.
constexpr std::size_t kMaxBatchBytes = 1 << 20;

} // namespace

std::string callbackCallScript(const CallbackCall& call) {
    static const PreparedTemplate script(embedded::kCallbackCallScript, {"id", "value"});
    return script.fill({std::to_string(call.id), call.value});
}

void ScriptBatches::evaluate(const PageAddress& page, std::string script) {
    if (loop_.isUiThread()) {
        add(page, std::move(script));
        return;
    }
    loop_.post(
        [this, alive = std::weak_ptr<int>(alive_), page, script = std::move(script)]() mutable {
            if (alive.lock()) {
                add(page, std::move(script));
            }
        });
}

void ScriptBatches::runCallback(const PageAddress& page, CallbackCall call) {
    if (loop_.isUiThread()) {
        addCallback(page, std::move(call));
        return;
    }
    loop_.post([this, alive = std::weak_ptr<int>(alive_), page, call = std::move(call)]() mutable {
        if (alive.lock()) {
            addCallback(page, std::move(call));
        }
    });
}

void ScriptBatches::add(const PageAddress& page, std::string script) {
    add(page, Entry{std::move(script), std::nullopt});
}

void ScriptBatches::addCallback(const PageAddress& page, CallbackCall call) {
    add(page, Entry{std::move(call.value), call.id});
}

void ScriptBatches::add(const PageAddress& page, Entry entry) {
    if (!scheduled_) {
        // The first script since the last flush goes at once, so a lone answer waits for
        // nothing; those that follow it in this turn of the loop are gathered.
        schedule();
        if (NativeWebView* view = resolve_(page)) {
            view->evaluateScript(entry.callback ? callbackCallScript({*entry.callback, entry.text})
                                                : entry.text);
        }
        return;
    }
    auto batch = std::ranges::find_if(batches_, [&](const Batch& b) { return b.page == page; });
    if (batch == batches_.end()) {
        batches_.push_back(Batch{.page = page, .entries = {}, .size = 0});
        batch = batches_.end() - 1;
    }
    batch->size += entry.text.size();
    batch->entries.push_back(std::move(entry));
    if (batch->size >= kMaxBatchBytes) {
        Batch full = std::move(*batch);
        batches_.erase(batch);
        if (NativeWebView* view = resolve_(full.page)) {
            evaluate(*view, full);
        }
    }
}

std::size_t ScriptBatches::waiting() const {
    std::size_t total = 0;
    for (const Batch& batch : batches_) {
        total += batch.entries.size();
    }
    return total;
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

std::string ScriptBatches::batchScript(const std::vector<Entry>& entries, std::size_t size) {
    // One runner loops over the batch: callback calls are data (the callback id, then its
    // value), other scripts the body of a function each, and every item runs in a try block of
    // the loop. A try block written around every script made a batch four times slower in the
    // engine; one in a loop costs next to nothing, and data costs less than functions to parse.
    // The newline before a function's closing brace ends a line comment its script may end
    // with.
    static const PreparedTemplate runner(embedded::kBatchScript, {"items"});
    const std::string_view open = runner.piece(0);
    constexpr std::string_view before = "() => {\n";
    constexpr std::string_view after = "\n},\n";
    const std::string_view close = runner.piece(1);
    std::string text;
    text.reserve(size + open.size() + close.size() +
                 entries.size() * (before.size() + after.size()));
    text += open;
    for (const Entry& entry : entries) {
        if (entry.callback) {
            text += std::to_string(*entry.callback);
            text += ", ";
            text += entry.text;
            text += ",\n";
        } else {
            text += before;
            text += entry.text;
            text += after;
        }
    }
    text += close;
    return text;
}

void ScriptBatches::evaluate(NativeWebView& view, const Batch& batch) {
    if (batch.entries.size() == 1) {
        const Entry& only = batch.entries.front();
        view.evaluateScript(only.callback ? callbackCallScript({*only.callback, only.text})
                                          : only.text);
        return;
    }
    view.evaluateScript(batchScript(batch.entries, batch.size));
}

} // namespace dovrel
