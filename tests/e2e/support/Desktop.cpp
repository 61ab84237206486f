// Desktop helpers: commands, the main loop, X window geometry, child processes.
#include "tests/e2e/support/Desktop.h"

#include <cstdlib>
#include <glib-unix.h>
#include <glib.h>
#include <regex>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace dovrel::e2e {
namespace {

// The result borrows the characters of `argv`, so `argv` must outlive it and stay unchanged. The
// closing null is how GLib finds the end: {"xwininfo", "-id", "7"} gives four entries.
std::vector<char*> cArgv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (const std::string& a : argv) {
        out.push_back(const_cast<char*>(a.c_str()));
    }
    out.push_back(nullptr);
    return out;
}

} // namespace

CommandResult runCommand(const std::vector<std::string>& argv) {
    auto args = cArgv(argv);
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint waitStatus = 0;
    GError* error = nullptr;
    CommandResult result;
    // On a failed start GLib leaves `out` and `err` unset, so there is nothing to free but the
    // error. `status` keeps its initial -1, and a caller that tests for non-zero catches this case
    // too.
    if (!g_spawn_sync(nullptr, args.data(), nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, &out,
                      &err, &waitStatus, &error)) {
        result.err = error->message;
        g_error_free(error);
        return result;
    }
    result.out = out != nullptr ? out : "";
    result.err = err != nullptr ? err : "";
    g_free(out);
    g_free(err);
    // `waitStatus` is the raw wait status, not the exit code: exit code 3 must be unpacked with
    // the macros, and a command killed by a signal gives -1.
    result.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : -1;
    return result;
}

bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    // GLib's monotonic clock counts microseconds: 15 s arrives as 15000 ms and becomes 15000000.
    const gint64 deadline = g_get_monotonic_time() + timeout.count() * 1000;
    // Wake every 20 ms so that conditions outside GLib (X server state) are read again.
    guint ticker = g_timeout_add(
        20, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    // Checked before the first iteration, so a condition that already holds returns without
    // dispatching anything.
    bool met = done();
    while (!met && g_get_monotonic_time() <= deadline) {
        // Blocks until some source is ready. The ticker bounds that wait, without which an idle
        // loop would never get back to the deadline.
        g_main_context_iteration(nullptr, TRUE);
        met = done();
    }
    g_source_remove(ticker);
    return met;
}

void spinFor(std::chrono::milliseconds duration) {
    const gint64 deadline = g_get_monotonic_time() + duration.count() * 1000;
    // The extra second lets the condition end the wait rather than the timeout.
    spinUntil([&] { return g_get_monotonic_time() > deadline; }, duration + 1s);
}

std::optional<WindowGeometry> findWindow(const std::string& title) {
    // The anchors make the whole title match: "Dovrel" does not find "Dovrel Help".
    auto search = runCommand({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"});
    if (search.status != 0 || search.out.empty()) {
        return std::nullopt;
    }
    WindowGeometry g;
    // xdotool prints one id per line; the first is taken when several windows match.
    g.id = search.out.substr(0, search.out.find('\n'));
    auto info = runCommand({"xwininfo", "-id", g.id});
    if (info.status != 0) {
        return std::nullopt;
    }
    // Reads the number after "name:", which may be negative for a window partly off screen:
    // "Width: 800" gives 800. A field that is absent gives 0.
    auto field = [&](const char* name) {
        std::smatch m;
        std::regex re(std::string(name) + R"(:\s+(-?\d+))");
        return std::regex_search(info.out, m, re) ? std::stoi(m[1]) : 0;
    };
    g.x = field("Absolute upper-left X");
    g.y = field("Absolute upper-left Y");
    g.width = field("Width");
    g.height = field("Height");
    return g;
}

std::string runDirectory() {
    const char* dir = std::getenv("DOVREL_E2E_TMP");
    return dir != nullptr ? dir : "/tmp";
}

namespace {

CommandResult askTheBus(const std::string& method, const std::string& name) {
    return runCommand({"gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                       "--object-path", "/org/freedesktop/DBus", "--method",
                       "org.freedesktop.DBus." + method, name});
}

} // namespace

bool busNameHasOwner(const std::string& name) {
    // gdbus prints "(true,)" or "(false,)". A failed call leaves no "true" in the output and so
    // counts as no owner.
    return askTheBus("NameHasOwner", name).out.find("true") != std::string::npos;
}

int busNameOwnerProcess(const std::string& name) {
    const CommandResult owner = askTheBus("GetConnectionUnixProcessID", name);
    // "(uint32 1234,)"
    const auto number = owner.out.find("uint32 ");
    if (owner.status != 0 || number == std::string::npos) {
        return -1;
    }
    // 7 is the length of "uint32 ". In "(uint32 1234,)" the match is at 1, so parsing starts at 8
    // and stops at the comma: 1234.
    return std::atoi(owner.out.c_str() + number + 7);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& unsetEnv) {
    // A copy of the environment, so the names are unset for the child only.
    gchar** env = g_get_environ();
    for (const std::string& name : unsetEnv) {
        env = g_environ_unsetenv(env, name.c_str());
    }
    auto args = cArgv(argv);
    GPid pid = 0;
    GError* error = nullptr;
    // DO_NOT_REAP_CHILD leaves the exit status for the child watch below, which needs it.
    bool started = g_spawn_async_with_pipes(
        nullptr, args.data(), env, GSpawnFlags(G_SPAWN_DO_NOT_REAP_CHILD | G_SPAWN_SEARCH_PATH),
        nullptr, nullptr, &pid, nullptr, nullptr, &stderrFd_, &error);
    g_strfreev(env);
    if (!started) {
        // A failed start counts as ended, so waitForExit() returns at once, and stderrText() holds
        // GLib's message.
        stderr_ = error->message;
        g_error_free(error);
        exited_ = true;
        return;
    }
    pid_ = pid;
    // Both sources keep `this` and run only while the default main context is iterated; the
    // destructor must remove them if they are still pending.
    watch_ = g_child_watch_add(
        pid,
        [](GPid, gint status, gpointer self) {
            auto* child = static_cast<ChildProcess*>(self);
            child->waitStatus_ = status;
            child->exited_ = true;
            // GLib drops the watch after this call; the zero keeps the destructor from removing it
            // again.
            child->watch_ = 0;
        },
        this);
    reader_ = g_unix_fd_add(
        stderrFd_, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR),
        [](gint fd, GIOCondition, gpointer self) -> gboolean {
            auto* child = static_cast<ChildProcess*>(self);
            char buffer[4096];
            ssize_t n = read(fd, buffer, sizeof buffer);
            if (n > 0) {
                child->stderr_.append(buffer, std::size_t(n));
                return G_SOURCE_CONTINUE;
            }
            // End of file or a read error ends the reader. Zero also tells waitForExit() that
            // stderr is complete.
            child->reader_ = 0;
            return G_SOURCE_REMOVE;
        },
        this);
}

ChildProcess::~ChildProcess() {
    // Once the child is reaped its pid may belong to another process, hence the check of
    // `exited_`. A pid of -1 would make kill() signal every process it may. The wait spins the
    // main loop, so other sources can run here.
    if (!exited_ && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitForExit(5s);
    }
    if (watch_ != 0) {
        g_source_remove(watch_);
    }
    if (reader_ != 0) {
        g_source_remove(reader_);
    }
    if (stderrFd_ >= 0) {
        close(stderrFd_);
    }
}

bool ChildProcess::waitForExit(std::chrono::milliseconds timeout) {
    bool done = spinUntil([this] { return exited_; }, timeout);
    if (done) {
        // The exit can be seen before the last output is read. The wait is bounded because a
        // grandchild that inherited stderr can hold the pipe open.
        spinUntil([this] { return reader_ == 0; }, 2s); // the rest of its stderr
    }
    return done;
}

bool ChildProcess::exitedNormally() const {
    // `waitStatus_` starts at 0, which reads as a normal exit, so `exited_` must be tested as
    // well.
    return exited_ && WIFEXITED(waitStatus_);
}

// Meaningful only once the child has ended: before that the initial status reads as 0.
int ChildProcess::exitStatus() const {
    return WIFEXITED(waitStatus_) ? WEXITSTATUS(waitStatus_) : -1;
}

int ChildProcess::terminationSignal() const {
    return WIFSIGNALED(waitStatus_) ? WTERMSIG(waitStatus_) : 0;
}

std::optional<int> closeWindowOf(ChildProcess& app) {
    // The order matters: wmctrl needs a window to close, and the wait makes sense only after the
    // request. An end by a signal also gives nothing.
    if (!spinUntil([] { return findWindow("Dovrel").has_value(); }) ||
        runCommand({"wmctrl", "-c", "Dovrel"}).status != 0 || !app.waitForExit()) {
        return std::nullopt;
    }
    return app.exitedNormally() ? std::optional<int>(app.exitStatus()) : std::nullopt;
}

} // namespace dovrel::e2e
