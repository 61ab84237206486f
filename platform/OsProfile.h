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

// How the system's notification service shows a notification's buttons and sounds.
struct NotificationStyle {
    std::string_view service; // the notification service the shell talks to
    // The sound the page's default-sound name ("NSUserNotificationDefaultSoundName") plays.
    std::string_view defaultSound;
    // With two or more actions, one button with this title lists them all; empty where every
    // action gets a button of its own.
    std::string_view actionsButton;
    // Whether a pressed button is reported by its title (mapped back to an action id), rather
    // than by a key that names the action itself.
    bool buttonsReportTitles;
    // The identity notifications show when the system does not know the application; empty
    // where they always show the application's own.
    std::string_view unknownAppIdentity;
};

struct OsProfile {
    std::string_view osName;                            // as pages see it: "macos", "linux"
    std::string_view shortcutModifier;                  // the modifier of application shortcuts
    std::span<const BaseDirectoryRule> baseDirectories; // values 1 to 23, in order
    NotificationStyle notifications;
};

extern const OsProfile kMacOsProfile;
extern const OsProfile kLinuxProfile;

} // namespace dovrel
