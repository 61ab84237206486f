// One-shot answers, handed to the UI thread.
#include "bridge/BridgeResponder.h"

namespace dovrel {

BridgeResponder::BridgeResponder(UiHandOff& loop, Deliver deliver)
    : state_(std::make_shared<State>(&loop, std::move(deliver))) {}

bool BridgeResponder::respond(BridgeResponse response) {
    if (!state_ || state_->used.exchange(true)) {
        return false;
    }
    if (state_->loop->isUiThread()) {
        state_->deliver(std::move(response));
        return true;
    }
    state_->loop->post([state = state_, response = std::move(response)]() mutable {
        state->deliver(std::move(response));
    });
    return true;
}

bool BridgeResponder::used() const {
    return state_ && state_->used.load();
}

} // namespace dovrel
