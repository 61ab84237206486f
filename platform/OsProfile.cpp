// Per-OS profiles. The macOS profile is kept so the values pages see there stay checked by tests.
#include "platform/OsProfile.h"

namespace dovrel {
namespace {

using R = BaseDirectoryRule::Root;

// Two constant tables give the same 23 values and labels their place on each system, and the two
// profiles at the end publish them along with shortcut and notification traits. A Directory row
// takes its root from another row of the same table by value, so changing a row's value means
// changing the rows that point at it. Each such row points at an earlier one that is not itself a
// Directory row, so following it takes a single step: Linux's Font goes to row 4, Data, and adds
// "fonts", giving .local/share/fonts under home when XDG_DATA_HOME is unset.
constexpr BaseDirectoryRule kMacOsDirectories[] = {
    {1, "Audio", R::Home, {}, {}, 0, "Music"},
    {2, "Cache", R::Home, {}, {}, 0, "Library/Caches"},
    {3, "Config", R::Home, {}, {}, 0, "Library/Application Support"},
    {4, "Data", R::Home, {}, {}, 0, "Library/Application Support"},
    {5, "LocalData", R::Home, {}, {}, 0, "Library/Application Support"},
    {6, "Document", R::Home, {}, {}, 0, "Documents"},
    {7, "Download", R::Home, {}, {}, 0, "Downloads"},
    {8, "Picture", R::Home, {}, {}, 0, "Pictures"},
    {9, "Public", R::Home, {}, {}, 0, "Public"},
    {10, "Video", R::Home, {}, {}, 0, "Movies"},
    {11, "Resource", R::Executable, {}, {}, 0, "../Resources"},
    {12, "Temp", R::Temp},
    {13, "AppConfig", R::Directory, {}, {}, 3, {}, true},
    {14, "AppData", R::Directory, {}, {}, 4, {}, true},
    {15, "AppLocalData", R::Directory, {}, {}, 5, {}, true},
    {16, "AppCache", R::Directory, {}, {}, 2, {}, true},
    {17, "AppLog", R::Home, {}, {}, 0, "Library/Logs", true},
    {18, "Desktop", R::Home, {}, {}, 0, "Desktop"},
    {19, "Executable", R::None},
    {20, "Font", R::Home, {}, {}, 0, "Library/Fonts"},
    {21, "Home", R::Home},
    {22, "Runtime", R::None},
    {23, "Template", R::None},
};

// The XDG base and user directories.
constexpr BaseDirectoryRule kLinuxDirectories[] = {
    {1, "Audio", R::UserDir, "XDG_MUSIC_DIR", "Music"},
    {2, "Cache", R::Environment, "XDG_CACHE_HOME", ".cache"},
    {3, "Config", R::Environment, "XDG_CONFIG_HOME", ".config"},
    {4, "Data", R::Environment, "XDG_DATA_HOME", ".local/share"},
    {5, "LocalData", R::Environment, "XDG_DATA_HOME", ".local/share"},
    {6, "Document", R::UserDir, "XDG_DOCUMENTS_DIR", "Documents"},
    {7, "Download", R::UserDir, "XDG_DOWNLOAD_DIR", "Downloads"},
    {8, "Picture", R::UserDir, "XDG_PICTURES_DIR", "Pictures"},
    {9, "Public", R::UserDir, "XDG_PUBLICSHARE_DIR", "Public"},
    {10, "Video", R::UserDir, "XDG_VIDEOS_DIR", "Videos"},
    {11, "Resource", R::Executable},
    {12, "Temp", R::Temp},
    {13, "AppConfig", R::Directory, {}, {}, 3, {}, true},
    {14, "AppData", R::Directory, {}, {}, 4, {}, true},
    {15, "AppLocalData", R::Directory, {}, {}, 5, {}, true},
    {16, "AppCache", R::Directory, {}, {}, 2, {}, true},
    {17, "AppLog", R::Directory, {}, {}, 5, {}, true},
    {18, "Desktop", R::UserDir, "XDG_DESKTOP_DIR", "Desktop"},
    {19, "Executable", R::Environment, "XDG_BIN_HOME", ".local/bin"},
    {20, "Font", R::Directory, {}, {}, 4, "fonts"},
    {21, "Home", R::Home},
    {22, "Runtime", R::Environment, "XDG_RUNTIME_DIR", {}},
    {23, "Template", R::UserDir, "XDG_TEMPLATES_DIR", "Templates"},
};

} // namespace

// The directory span only points at the table, which has static storage and so outlives every use
// of the profile. Config, Data and LocalData share one path here, so AppConfig, AppData and
// AppLocalData also come out as one directory: Library/Application Support plus the identifier.
const OsProfile kMacOsProfile{
    .osName = "macos",
    .shortcutModifier = "Command",
    .baseDirectories = kMacOsDirectories,
    .notifications = {.service = "NSUserNotificationCenter",
                      .defaultSound = "NSUserNotificationDefaultSoundName",
                      .actionsButton = "Options",
                      .buttonsReportTitles = true,
                      .unknownAppIdentity = "com.apple.Terminal"},
};
// The header's extern declaration gives this const object external linkage; without it, the name
// would be private to this source file. The empty actionsButton gives every action its own button,
// and presses come back as keys, so titles need no mapping back. AppLog and AppLocalData both
// build on row 5 and add only the identifier, so they share a directory.
const OsProfile kLinuxProfile{
    .osName = "linux",
    .shortcutModifier = "Control",
    .baseDirectories = kLinuxDirectories,
    .notifications = {.service = "org.freedesktop.Notifications",
                      .defaultSound = "message-new-instant",
                      .actionsButton = "",
                      .buttonsReportTitles = false,
                      .unknownAppIdentity = ""},
};

} // namespace dovrel
