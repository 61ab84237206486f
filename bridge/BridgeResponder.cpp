// One-shot answers, handed to the UI thread.
#include "bridge/BridgeResponder.h"

namespace dovrel {

BridgeResponder::BridgeResponder(UiHandOff& loop, Deliver deliver)
    : state_(std::make_shared<State>(&loop, std::move(deliver))) {}

bool BridgeResponder::respond(BridgeResponse response) {
    // The atomic exchange lets just one of several racing callers through. A handle that was moved
    // from has no state and also gets false.
    if (!state_ || state_->used.exchange(true)) {
        return false;
    }
    if (state_->loop->isUiThread()) {
        Deliver deliver = std::move(state_->deliver); // released here, on the UI thread
        deliver(std::move(response));
        return true;
    }
    // The task shares the state, so the handle may be dropped before the UI thread runs it.
    state_->loop->post([state = state_, response = std::move(response)]() mutable {
        Deliver deliver = std::move(state->deliver);
        deliver(std::move(response));
    });
    return true;
}

BridgeResponder::State::~State() {
    if (deliver && !loop->isUiThread()) {
        // The lambda does nothing; destroying the task releases the delivery.
        loop->post([held = std::move(deliver)] {});
    }
}

bool BridgeResponder::used() const {
    return state_ && state_->used.load();
}

} // namespace dovrel
