// Thread: any. The one-shot handle that carries a call's answer back to its page. It may be
// completed from any thread; the answer is delivered on the UI thread. Dropping it answers nothing.
// What the delivery holds (a web view's request, an engine message) is the UI thread's: it is
// released there, after the answer, or through a hand-off when the handle is dropped elsewhere.
#pragma once

#include "base/UiHandOff.h"
#include "bridge/BridgeRequest.h"

#include <atomic>
#include <functional>
#include <memory>

namespace dovrel {

class BridgeResponder {
public:
    using Deliver = std::function<void(BridgeResponse)>;

    BridgeResponder() = default;
    // `deliver` runs on the UI thread of `loop`, at most once.
    BridgeResponder(UiHandOff& loop, Deliver deliver);

    BridgeResponder(BridgeResponder&&) noexcept = default;
    BridgeResponder& operator=(BridgeResponder&&) noexcept = default;
    BridgeResponder(const BridgeResponder&) = delete;
    BridgeResponder& operator=(const BridgeResponder&) = delete;

    // Sends the answer; later calls do nothing. False when it was already used or is empty.
    bool respond(BridgeResponse response);
    bool used() const;
    explicit operator bool() const { return state_ != nullptr; }

private:
    struct State {
        UiHandOff* loop;
        Deliver deliver;
        std::atomic<bool> used{false};
        ~State();
    };
    std::shared_ptr<State> state_;
};

} // namespace dovrel
