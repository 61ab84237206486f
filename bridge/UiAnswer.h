// Thread: any. Answering a pool command from the UI thread.
#pragma once

#include "base/UiHandOff.h"
#include "bridge/CommandCall.h"

#include <memory>
#include <utility>

namespace dovrel {

// Hands `call` to the UI thread, where `work(call)` reads what it needs and its result (a
// Result<ordered_json>) answers the call. A pool command that reads the window system uses this
// rather than waiting for the UI thread: no worker is held while the UI thread is busy, and the
// answer, sent from the UI thread in any case, does not travel back through the worker first
// (two thread hand-offs fewer per call). Work still queued when the loop ends is dropped with its
// call, unanswered.
template <typename F>
void answerOnUiThread(UiHandOff& ui, CommandCall& call, F work) {
    if (ui.isUiThread()) {
        call.respondOrdered(work(call));
        return;
    }
    ui.post([owned = std::make_shared<CommandCall>(std::move(call)), work = std::move(work)] {
        owned->respondOrdered(work(*owned));
    });
}

} // namespace dovrel
