// The values that differ between operating systems, one profile per system.
#pragma once

#include <string_view>

namespace dovrel {

struct OsProfile {
    std::string_view osName;           // as pages see it: "macos", "linux"
    std::string_view shortcutModifier; // the modifier of application shortcuts
};

extern const OsProfile kMacOsProfile;
extern const OsProfile kLinuxProfile;

} // namespace dovrel
