// Thread: any. Where scripts for pages go. Any thread may hand a script over; it is evaluated on
// the UI thread, in the order scripts were handed over.
#pragma once

#include "bridge/PageAddress.h"

#include <cstdint>
#include <string>

namespace dovrel {

// A call of the page's callback `id` with `value`, a script expression. Answers and channel
// messages are such calls; handing them over as data lets a batch of them run as one loop.
struct CallbackCall {
    std::uint32_t id = 0;
    std::string value;
};

// The script of a callback call: window.__SHELL_INTERNALS__.runCallback(<id>, <value>). The one
// writer of such calls.
std::string callbackCallScript(const CallbackCall& call);

class ScriptSink {
public:
    virtual ~ScriptSink() = default;
    // Evaluated in the page `page` only while it is still there: dropped once another document
    // has committed in its web view, or the web view has gone.
    virtual void evaluate(const PageAddress& page, std::string script) = 0;
    // The same for the script of `call`.
    virtual void runCallback(const PageAddress& page, CallbackCall call) = 0;
};

} // namespace dovrel
