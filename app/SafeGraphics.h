// Thread: any. The safe graphics mode: the engine's switches for graphics stacks that leave the
// window blank or end the page's process (shared-memory frames instead of DMA-BUF, painting on
// the CPU), which variable asks for the mode, and when a launch starts itself again in it.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel {

// The variable that asks for the mode: set by the desktop entry's "safe-graphics" action, and by
// the program for the launch that replaces it (so that launch never starts itself again).
inline constexpr std::string_view kSafeGraphicsVariable = "DOVREL_SAFE_GRAPHICS";

struct EnvironmentVariable {
    std::string_view name;
    std::string_view value;
    friend bool operator==(const EnvironmentVariable&, const EnvironmentVariable&) = default;
};

// What the mode sets. The engine reads each once per process: the first in the program's own
// process (how frames reach the window), the second in each web process, which inherits it.
// WEBKIT_DISABLE_DMABUF_RENDERER is never among them: current engines are left with no way to
// show frames at all.
inline constexpr EnvironmentVariable kSafeGraphicsSwitches[] = {
    {"WEBKIT_DMABUF_RENDERER_FORCE_SHM", "1"},
    {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1"},
};

// A variable of the process's environment, or nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

// Whether the environment asks for the mode: the variable is set to anything but "" or "0".
bool safeGraphicsRequested(const EnvironmentLookup& environment);

// The switches the mode adds to `environment`: those the user has not set. A variable the user
// set keeps its value, whatever it is.
std::vector<EnvironmentVariable> safeGraphicsAdditions(const EnvironmentLookup& environment);

// The line a launch in the mode writes: what it set, and what it kept as the user set it.
std::string safeGraphicsLine(const EnvironmentLookup& environment);

// Whether starting again in the mode can change anything for this process: it is not in the
// mode already (by the user's choice or an earlier start of its own), and the mode would set a
// switch the user has not.
bool safeGraphicsRestartPossible(const EnvironmentLookup& environment);

// Ends of the web content process before the first page commits that make the program start
// again in the mode. The first end is recovered by reloading, as any end; the second, before
// the reloads that follow an end after a page has shown, starts the program again, once: no
// reload can help, since the engine reads its switches only when a process starts.
inline constexpr int kEarlyEndsBeforeSafeGraphics = 2;
bool restartsInSafeGraphics(int endsBeforeFirstPage, bool restartPossible);

// The line written when the program starts itself again in the mode.
inline constexpr std::string_view kSafeGraphicsRestartLine =
    "dovrel: the web content process ended twice before the page loaded; starting again in safe "
    "graphics mode";

} // namespace dovrel
