// The real process: its standard error, its environment, and the ways it ends or starts again.
#include "app/ProcessControl.h"

#include "base/ErrorLine.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <linux/close_range.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace dovrel {

void SystemProcessControl::writeError(std::string_view line) {
    writeErrorLine(line);
}

void SystemProcessControl::exit(int status) {
    std::fflush(stdout);
    std::exit(status);
}

void SystemProcessControl::abort(std::string_view message) {
    writeError(message);
    std::abort();
}

std::optional<std::string> SystemProcessControl::environment(std::string_view name) const {
    const char* value = std::getenv(std::string(name).c_str());
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

void SystemProcessControl::setEnvironment(std::string_view name, std::string_view value) {
    ::setenv(std::string(name).c_str(), std::string(value).c_str(), 1);
}

namespace {

// This process's children, from every thread's list (a child belongs to the thread that
// started it).
std::vector<pid_t> childrenOfThisProcess() {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream list(task.path() / "children");
        pid_t pid = 0;
        while (list >> pid) {
            children.push_back(pid);
        }
    }
    return children;
}

// The engine's processes (and any other child) end before the image is replaced: the new image
// never started them, so none would reap them, and each would stay a zombie for the rest of the
// run. Each is asked to end (SIGTERM), those still running after a second are killed, and each
// is reaped.
void endChildren() {
    std::vector<pid_t> left = childrenOfThisProcess();
    for (const pid_t pid : left) {
        ::kill(pid, SIGTERM);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!left.empty() && std::chrono::steady_clock::now() < deadline) {
        std::erase_if(left, [](pid_t pid) { return ::waitpid(pid, nullptr, WNOHANG) != 0; });
        if (!left.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    for (const pid_t pid : left) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

} // namespace

Result<void> SystemProcessControl::restart(std::span<const EnvironmentVariable> variables) {
    // The new image's environment is built apart: other threads still run, and setenv(3) under
    // them is not safe.
    std::vector<std::string> added;
    for (const EnvironmentVariable& variable : variables) {
        added.push_back(std::string(variable.name) + "=" + std::string(variable.value));
    }
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        bool replaced = false;
        for (const EnvironmentVariable& variable : variables) {
            const std::string_view text(*entry);
            replaced = replaced || (text.starts_with(variable.name) &&
                                    text.substr(variable.name.size()).starts_with('='));
        }
        if (!replaced) {
            environment.push_back(*entry);
        }
    }
    for (std::string& entry : added) {
        environment.push_back(entry.data());
    }
    environment.push_back(nullptr);

    char fallbackName[] = "dovrel";
    char* fallback[] = {fallbackName, nullptr};
    char** arguments = argv_ != nullptr ? argv_ : fallback;
    std::fflush(stdout);
    std::fflush(stderr);
    // Nothing this image opened reaches the next one but the standard streams: the engine's
    // processes see their connections close and end, and the bus sees this connection go.
    if (::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
        return fail(std::string("cannot close the program's files: ") + std::strerror(errno));
    }
    endChildren();
    // The running program's own file, even when an update has replaced the one at its path.
    ::execve("/proc/self/exe", arguments, environment.data());
    return fail(std::string("cannot start the program again: ") + std::strerror(errno));
}

} // namespace dovrel
