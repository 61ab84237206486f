// Thread: any. The values that differ between operating systems, one profile per system.
#pragma once

#include <span>
#include <string_view>

namespace dovrel {

// Where a well-known directory lives: a root, then a relative path.
struct BaseDirectoryRule {
    enum class Root {
        Home,        // the user's home directory
        Environment, // the variable `name`, else home + `fallback`
        UserDir,     // the XDG user directory `name`, else home + `fallback`
        Directory,   // the base directory numbered `number`
        Executable,  // the running executable's directory
        Temp,        // the temporary directory
        None,        // no such directory on this system
    };
    int value;
    std::string_view label;
    Root root;
    std::string_view name = {};
    std::string_view fallback = {};
    int number = 0;
    std::string_view relative = {}; // appended to the root
    bool appendIdentifier = false;  // then the application identifier
};

struct OsProfile {
    std::string_view osName;                            // as pages see it: "macos", "linux"
    std::string_view shortcutModifier;                  // the modifier of application shortcuts
    std::span<const BaseDirectoryRule> baseDirectories; // values 1 to 23, in order
};

extern const OsProfile kMacOsProfile;
extern const OsProfile kLinuxProfile;

} // namespace dovrel
