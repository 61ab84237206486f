// Thread: any. The calls that act on the process as a whole (its environment, starting it again,
// ending it), behind an interface so tests can observe them.
#pragma once

#include "app/SafeGraphics.h"
#include "base/Error.h"

#include <optional>
#include <span>
#include <string>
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

    // A variable of the process's environment, or nothing when it is not set.
    virtual std::optional<std::string> environment(std::string_view name) const = 0;
    // Sets a variable of the process's environment. Only at start-up, before any thread reads
    // the environment.
    virtual void setEnvironment(std::string_view name, std::string_view value) = 0;
    // Replaces the program's image with a fresh start of the program itself: the same process,
    // the same arguments, this environment with `variables` set. Nothing of this image runs on:
    // the real implementation returns only when the new image could not start.
    virtual Result<void> restart(std::span<const EnvironmentVariable> variables) = 0;
};

// The real process: stderr, exit(3), abort(3), the environment, execve(2).
class SystemProcessControl final : public ProcessControl {
public:
    // `argv`, as main() got it, is what a restart passes again.
    explicit SystemProcessControl(char** argv = nullptr) : argv_(argv) {}

    void writeError(std::string_view line) override;
    [[noreturn]] void exit(int status) override;
    [[noreturn]] void abort(std::string_view message) override;
    std::optional<std::string> environment(std::string_view name) const override;
    void setEnvironment(std::string_view name, std::string_view value) override;
    Result<void> restart(std::span<const EnvironmentVariable> variables) override;

private:
    char** argv_;
};

} // namespace dovrel
