// Thread: UI. Native menus. The core describes what a menu shows as plain entries; a backend
// realises them as its own menus (a window's menu bar, pop-up menus) and follows later changes
// entry by entry, so that a menu the user has open stays open while the page edits it.
#pragma once

#include "base/Error.h"
#include "platform/Geometry.h"
#include "platform/KeyChord.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dovrel {

class NativeWindow;

// An item's picture: a name from the system's icon theme, or RGBA pixels.
struct MenuIcon {
    std::string themeName; // empty when the icon is pixels
    std::shared_ptr<const std::vector<std::uint8_t>> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// What an About item's dialog shows; every member optional.
struct AboutInfo {
    std::optional<std::string> name, version, shortVersion;
    std::vector<std::string> authors;
    std::optional<std::string> comments, copyright, license, website, websiteLabel, credits;
    std::optional<MenuIcon> icon;
};

// What a standard entry does, which the backend performs itself: a web-view editing command, or
// an action on the window or the application.
enum class StandardAction {
    None,
    Copy,
    Cut,
    Paste,
    SelectAll,
    Undo,
    Redo,
    Minimize,
    Maximize,
    Fullscreen,
    Close,
    Quit,
    About,
};

// The serial number of a menu model object, which the shown entries carry: the key of later
// updates and of clicks.
using NodeSerial = std::uint64_t;

// One entry of a menu as it is to be shown.
struct MenuEntry {
    enum class Kind {
        Item,      // sends a click to the core
        Check,     // sends a click; shows a check mark
        Icon,      // sends a click; shows `icon`
        Separator, // a line
        Submenu,   // opens `children`
        Standard,  // performs `action` itself and tells the core nothing
    };
    // Which model object the entry shows: the key of later updates and of clicks.
    NodeSerial node = 0;
    Kind kind = Kind::Item;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::optional<KeyChord> shortcut;
    std::optional<MenuIcon> icon;
    StandardAction action = StandardAction::None; // Standard entries

    std::optional<AboutInfo> about;
    std::vector<MenuEntry> children; // Submenu, and the root of a bar or a pop-up
};

// Reports the user's choices; calls come on the UI thread.
class MenuObserver {
public:
    virtual ~MenuObserver() = default;
    // A non-standard entry was chosen; `checked` is a check entry's new state.
    virtual void onMenuEntryActivated(NodeSerial serial, bool checked) = 0;
};

class MenuSystem {
public:
    virtual ~MenuSystem() = default;
    virtual void setObserver(MenuObserver* observer) = 0;

    // Shows `bar`'s children as the window's menu bar, or takes the bar away.
    virtual Result<void> setMenuBar(NativeWindow& window, const std::optional<MenuEntry>& bar) = 0;
    // Opens `menu`'s children as a pop-up menu in `window`: at `at` (logical pixels from the top
    // left of the window's web view), or at the pointer.
    virtual Result<void> popup(const MenuEntry& menu, NativeWindow& window,
                               std::optional<LogicalPosition> at) = 0;

    // Whether an entry for `node` is shown now (in a bar or an open pop-up).
    virtual bool shows(NodeSerial serial) const = 0;
    // Every shown entry for `entry.node` takes the entry's text, state, shortcut and icon.
    virtual void update(const MenuEntry& entry) = 0;
    // Every shown entry for `node` (a submenu, or the root of a bar or pop-up) gets `children`.
    virtual void replaceChildren(NodeSerial serial, const std::vector<MenuEntry>& children) = 0;
};

} // namespace dovrel
