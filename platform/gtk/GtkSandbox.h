// Thread: UI. The engine's sandbox for the processes that run pages: turned on for the program's
// web context after a check that its launcher can start one.
#pragma once

#include "base/Error.h"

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

// Turns the sandbox on for `context`, before its first web process starts. Fails, naming the
// cause and the engine's switch, when the launcher cannot start a sandbox or the bus proxy is
// missing: the engine would otherwise end the whole program at its first page, without saying
// why. When the engine's switch is set, writes kSandboxOffLine once.
Result<void> confineWebProcesses(WebKitWebContext* context);

} // namespace dovrel
