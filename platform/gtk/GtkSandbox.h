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
// The engine's own switch that runs pages without the sandbox; the program never sets it.
inline constexpr std::string_view kSandboxOffVariable = "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS";

// Turns the sandbox on for `context`, before its first web process starts. Fails, naming the
// cause and the engine's switch, when the launcher cannot start a sandbox: the engine would
// otherwise end the whole program at its first page, without saying why.
Result<void> confineWebProcesses(WebKitWebContext* context);

} // namespace dovrel
