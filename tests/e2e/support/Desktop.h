// Helpers for tests that drive the real desktop: running commands, spinning the main loop,
// and reading a window's geometry as the X server sees it.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace dovrel::e2e {

using namespace std::chrono_literals;

struct CommandResult {
    int status = -1; // exit status, or -1 when the command did not exit normally
    std::string out;
    std::string err;
};

// Runs a command to its end (it must not need this process's main loop to finish).
CommandResult runCommand(const std::vector<std::string>& argv);

// Runs the default main context until `done` is true or `timeout` passes; returns `done()`.
bool spinUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s);
void spinFor(std::chrono::milliseconds duration);

// The content area of a visible top-level window with this exact title, in physical pixels.
struct WindowGeometry {
    std::string id;
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};
std::optional<WindowGeometry> findWindow(const std::string& title);

// The directory the display fixture made for this test run.
std::string runDirectory();

// Whether a name has an owner on the session bus, and which process it is (-1 for none).
bool busNameHasOwner(const std::string& name);
int busNameOwnerProcess(const std::string& name);

// A child process whose end is observed from the main loop.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv,
                 const std::vector<std::string>& unsetEnv = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int pid() const { return pid_; }
    bool exited() const { return exited_; }
    // Spins until the child ends; false on timeout.
    bool waitForExit(std::chrono::milliseconds timeout = 20s);
    bool exitedNormally() const;
    int exitStatus() const;
    int terminationSignal() const;
    const std::string& stderrText() const { return stderr_; }

private:
    int pid_ = -1;
    int stderrFd_ = -1;
    int waitStatus_ = 0;
    bool exited_ = false;
    std::string stderr_;
    unsigned watch_ = 0;
    unsigned reader_ = 0;
};

// Closes the program's window ("Dovrel") as the user would, once it shows, and waits for `app` to
// end: its exit status, or nothing when the window never showed or the program did not end.
std::optional<int> closeWindowOf(ChildProcess& app);

} // namespace dovrel::e2e
