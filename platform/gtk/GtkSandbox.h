// Thread: UI. The engine's sandbox for the processes that run pages: turned on for the program's
// web context after a check that its launcher can start one.
#pragma once

#include "base/Error.h"

#include <optional>
#include <string>
#include <string_view>

typedef struct _WebKitWebContext WebKitWebContext;

namespace dovrel {

// The launcher the engine runs every sandboxed process through, from a path fixed when the engine
// was built (Debian's bubblewrap).
inline constexpr std::string_view kSandboxLauncher = "/usr/bin/bwrap";
// The bus proxy the engine starts beside every sandboxed page process, from a path fixed the same
// way; without it the engine ends the program at the first page ("Failed to start dbus proxy").
inline constexpr std::string_view kSandboxBusProxy = "/usr/bin/xdg-dbus-proxy";
// The engine's own switch that runs pages without the sandbox; the program never sets it.
inline constexpr std::string_view kSandboxOffVariable = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";

// The line written on standard error at start when the engine's switch came from the environment.
inline constexpr std::string_view kSandboxOffLine =
    "dovrel: WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS is set: pages run without the engine's "
    "sandbox and can read the user's files";

// The check that the launcher can start a sandbox like a page's: one short run of it (some
// milliseconds), started when this is made and read by `confine`, so that the run overlaps the
// making of the web context. With the engine's switch set, or inside Flatpak (which confines
// pages through its own sandbox), no launcher of ours runs.
class SandboxCheck {
public:
    SandboxCheck();
    ~SandboxCheck();
    SandboxCheck(const SandboxCheck&) = delete;
    SandboxCheck& operator=(const SandboxCheck&) = delete;

    // Waits for the run, then turns the sandbox on for `context`, before its first web process
    // starts. Fails, naming the cause and the engine's switch, when the launcher cannot start a
    // sandbox or the bus proxy is missing: the engine would otherwise end the whole program at
    // its first page, without saying why. When the engine's switch is set, writes
    // kSandboxOffLine. Called once.
    Result<void> confine(WebKitWebContext* context);

private:
    // Why the launcher's run failed, or nothing when it passed; waits for the run to end.
    std::optional<std::string> launcherProblem();

    bool switchedOff_ = false;
    bool launcherRuns_ = false;
    int launcher_ = -1;        // the run's process id
    int errorPipe_ = -1;       // the read end of its standard error
    std::string spawnProblem_; // why the run could not start, if it could not
};

} // namespace dovrel
