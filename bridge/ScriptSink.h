// Where scripts for pages go. Any thread may hand a script over; it is evaluated on the UI
// thread, in the order scripts were handed over.
#pragma once

#include <cstdint>
#include <string>

namespace dovrel {

// Whether an exception may leave a script: an event handler's exception propagates out of its
// delivery script into the page. Scripts that keep their errors to themselves can be evaluated
// back to back; the others are kept apart, so one throwing does not stop the rest.
enum class ScriptErrors { Contained, Propagate };

class ScriptSink {
public:
    virtual ~ScriptSink() = default;
    // Evaluated in the web view `label` only while it is still the instance numbered
    // `generation` (a web view created again under the same label is another one). The script
    // keeps its errors to itself.
    virtual void evaluate(const std::string& label, std::uint64_t generation,
                          std::string script) = 0;
    // Evaluated in whichever web view carries `label` when the script runs; dropped when none.
    virtual void evaluateInCurrent(const std::string& label, std::string script,
                                   ScriptErrors errors) = 0;
};

} // namespace dovrel
