// Where scripts for pages go. Any thread may hand a script over; it is evaluated on the UI
// thread, in the order scripts were handed over.
#pragma once

#include "bridge/PageAddress.h"

#include <string>

namespace dovrel {

class ScriptSink {
public:
    virtual ~ScriptSink() = default;
    // Evaluated in the page `page` only while it is still there: dropped once another document
    // has committed in its web view, or the web view has gone.
    virtual void evaluate(const PageAddress& page, std::string script) = 0;
};

} // namespace dovrel
