// Thread: any. The hand-off to the UI thread: base code (the worker pool, one-shot answers) needs
// no more of the event loop than this, and the event loop implements it.
#pragma once

#include <functional>

namespace dovrel {

class UiHandOff {
public:
    virtual ~UiHandOff() = default;
    // True on the thread that runs the event loop.
    virtual bool isUiThread() const = 0;
    // Queues `task` to run on the UI thread, after what is queued already.
    virtual void post(std::function<void()> task) = 0;
};

} // namespace dovrel
