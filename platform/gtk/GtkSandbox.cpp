// Turning the engine's sandbox on, after one start of its launcher with the namespaces the engine
// asks for and a look for the bus proxy it starts beside each page's process. When either cannot
// start, the engine ends the whole program at the first page with its own fatal error. So the
// check comes first, and its failure is a start-up error that names the cause. The launcher runs
// while the engine makes its context, so the check adds nothing to start-up when it passes.
#include "platform/gtk/GtkSandbox.h"

#include "base/ErrorLine.h"
#include "platform/gtk/GtkSupport.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <webkit2/webkit2.h>

namespace dovrel {
namespace {

// The first line of `text`, without its line break.
std::string firstLine(const char* text) {
    const std::string all = text != nullptr ? text : "";
    return all.substr(0, all.find('\n'));
}

// Standard error past this is not kept: the launcher says why it failed in its first line.
constexpr std::size_t kKeptErrorBytes = 4096;

} // namespace

// The run is spawned, not forked: a fork would copy the page tables of a process that has
// loaded GTK and the engine (milliseconds, with every other thread's page faults held up),
// while the spawn shares them until the launcher has started. Only its standard error is kept
// open for it (standard output goes to /dev/null; every other descriptor is closed).
SandboxCheck::SandboxCheck()
    : switchedOff_(std::getenv(std::string(kSandboxOffVariable).c_str()) != nullptr),
      launcherRuns_(!switchedOff_ && !g_file_test("/.flatpak-info", G_FILE_TEST_EXISTS)) {
    if (!launcherRuns_) {
        return;
    }
    int pipeEnds[2];
    if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
        spawnProblem_ = std::string("cannot make a pipe: ") + std::strerror(errno);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    // `true` in the namespaces the engine unshares for a page's process.
    const std::string launcher(kSandboxLauncher);
    const char* argv[] = {launcher.c_str(), "--ro-bind",         "/",    "/",
                          "--unshare-all",  "--die-with-parent", "true", nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, launcher.c_str(), &actions, nullptr,
                                    const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    if (spawned != 0) {
        close(pipeEnds[0]);
        spawnProblem_ = launcher + ": " + std::strerror(spawned);
        return;
    }
    launcher_ = pid;
    errorPipe_ = pipeEnds[0];
}

SandboxCheck::~SandboxCheck() {
    // A run never read (start-up failed before the context was made) is waited for: it ends
    // within milliseconds, and no zombie is left.
    if (launcher_ > 0) {
        (void)launcherProblem();
    }
}

std::optional<std::string> SandboxCheck::launcherProblem() {
    if (launcher_ <= 0) {
        return spawnProblem_;
    }
    // Its standard error to the end first, so that a launcher with much to say never blocks on
    // a full pipe while it is waited for.
    std::string said;
    char buffer[1024];
    for (;;) {
        const ssize_t got = read(errorPipe_, buffer, sizeof buffer);
        if (got > 0) {
            said.append(buffer, std::min(std::size_t(got), kKeptErrorBytes - said.size()));
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        break;
    }
    close(std::exchange(errorPipe_, -1));
    const pid_t pid = std::exchange(launcher_, -1);
    int status = 0;
    pid_t waited = -1;
    do {
        waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    const std::string launcher(kSandboxLauncher);
    if (waited < 0) {
        return launcher + ": " + std::strerror(errno);
    }
    GError* rawExit = nullptr;
    if (g_spawn_check_wait_status(status, &rawExit)) {
        return std::nullopt;
    }
    const gtk::OwnedError exit(rawExit);
    const std::string first = firstLine(said.c_str());
    return first.empty() ? launcher + ": " + gtk::errorText(exit.get()) : first;
}

Result<void> SandboxCheck::confine(WebKitWebContext* context) {
    if (switchedOff_) {
        writeErrorLine(kSandboxOffLine);
    }
    if (launcherRuns_) {
        std::optional<std::string> problem = launcherProblem();
        const std::string proxy(kSandboxBusProxy);
        if (!problem && !g_file_test(proxy.c_str(), G_FILE_TEST_IS_EXECUTABLE)) {
            problem = proxy + " is missing or cannot run";
        }
        if (problem) {
            return fail("the page's process could not start: the engine's sandbox cannot start (" +
                        *problem + "); it needs bubblewrap (" + std::string(kSandboxLauncher) +
                        "), xdg-dbus-proxy (" + proxy + ") and user namespaces, or " +
                        std::string(kSandboxOffVariable) + "=1 runs pages without it");
        }
    }
    webkit_web_context_set_sandbox_enabled(context, TRUE);
    return {};
}

} // namespace dovrel
