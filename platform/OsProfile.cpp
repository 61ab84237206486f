// Per-OS profiles. The macOS profile is kept so the values pages see there stay checked by tests.
#include "platform/OsProfile.h"

namespace dovrel {

const OsProfile kMacOsProfile{.osName = "macos", .shortcutModifier = "Command"};
const OsProfile kLinuxProfile{.osName = "linux", .shortcutModifier = "Control"};

} // namespace dovrel
