// Gathering page scripts per web view and evaluating each batch as one script.
#include "app/ScriptBatches.h"

#include <algorithm>

namespace dovrel {
namespace {

// A batch this large goes out at once rather than waiting for the others.
constexpr std::size_t kMaxBatchBytes = 1 << 20;

} // namespace

void ScriptBatches::add(const std::string& label, std::uint64_t generation, std::string script,
                        ScriptErrors errors) {
    if (!scheduled_) {
        // The first script since the last flush goes at once, so a lone answer waits for
        // nothing; those that follow it in this turn of the loop are gathered.
        schedule();
        if (NativeWebView* view = resolve_(label, generation)) {
            view->evaluateScript(script);
        }
        return;
    }
    auto batch = std::ranges::find_if(
        batches_, [&](const Batch& b) { return b.label == label && b.generation == generation; });
    if (batch == batches_.end()) {
        batches_.push_back(
            Batch{.label = label, .generation = generation, .scripts = {}, .size = 0});
        batch = batches_.end() - 1;
    }
    batch->size += script.size();
    batch->scripts.emplace_back(std::move(script), errors);
    if (batch->size >= kMaxBatchBytes) {
        Batch full = std::move(*batch);
        batches_.erase(batch);
        if (NativeWebView* view = resolve_(full.label, full.generation)) {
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
        // A web view that is gone, or was created again, gets nothing of the old one's.
        if (NativeWebView* view = resolve_(batch.label, batch.generation)) {
            evaluate(*view, batch);
        }
    }
}

void ScriptBatches::evaluate(NativeWebView& view, const Batch& batch) {
    if (batch.scripts.size() == 1) {
        view.evaluateScript(batch.scripts.front().first);
        return;
    }
    constexpr std::string_view open = "try {\n";
    constexpr std::string_view close = "\n} catch (e) { setTimeout(() => { throw e }) }\n";
    constexpr std::string_view next = "\n;\n"; // ends the statement after a line comment too
    std::string text;
    text.reserve(batch.size + batch.scripts.size() * (open.size() + close.size()));
    for (const auto& [script, errors] : batch.scripts) {
        if (errors == ScriptErrors::Propagate) {
            text += open;
            text += script;
            text += close;
        } else {
            text += script;
            text += next;
        }
    }
    view.evaluateScript(text);
}

} // namespace dovrel
