// Thread: any. The calls that end the process, behind an interface so tests can observe them.
#pragma once

#include <string_view>

namespace dovrel {

class ProcessControl {
public:
    virtual ~ProcessControl() = default;
    // Writes one line to standard error.
    virtual void writeError(std::string_view line) = 0;
    // Ends the process with `status`. The real implementation does not return.
    virtual void exit(int status) = 0;
    // Writes `message` to standard error, then terminates abnormally (SIGABRT) without exit
    // processing. The real implementation does not return.
    virtual void abort(std::string_view message) = 0;
};

// The real process: stderr, exit(3), abort(3).
class SystemProcessControl final : public ProcessControl {
public:
    void writeError(std::string_view line) override;
    [[noreturn]] void exit(int status) override;
    [[noreturn]] void abort(std::string_view message) override;
};

} // namespace dovrel
