// Thread: any. The predefined menu items, as data per operating system: their standard titles
// (with "&" before a mnemonic letter), shortcuts and what each does. macOS performs a standard
// action of the application; Linux has no such actions, so each item names what the GTK backend
// does with it, and items that mean nothing there are left out of the Linux realisation.
#pragma once

#include "platform/MenuSystem.h"
#include "platform/OsProfile.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::menu {

enum class PredefinedItem {
    Separator,
    Copy,
    Cut,
    Paste,
    SelectAll,
    Undo,
    Redo,
    Minimize,
    Maximize,
    Fullscreen,
    Hide,
    HideOthers,
    ShowAll,
    CloseWindow,
    Quit,
    About,
    Services,
    BringAllToFront,
};

struct PredefinedRealisation {
    std::string_view title;    // with mnemonic markers; empty for a separator
    bool appendsAppName;       // "Quit" + " " + the application's name
    std::string_view shortcut; // "Shift+Command+Z"; empty for none
    // What the item does where the backend performs it itself (None for a separator, and on
    // macOS for the items only the application's own actions do).
    StandardAction action;
    // macOS: the application's action selector ("copy:"); empty elsewhere.
    std::string_view selector;
};

// The item's name as pages write it ("Separator", "SelectAll", "About", …).
std::string_view predefinedItemName(PredefinedItem item);
std::optional<PredefinedItem> predefinedItemNamed(std::string_view name);
// Every name, in catalogue order.
std::vector<std::string> predefinedItemNames();

// How `item` is realised under `profile`; nothing when it has no meaning there.
std::optional<PredefinedRealisation> realisation(PredefinedItem item, const OsProfile& profile);

// `title` as shown: every "&" removed ("Select &All" -> "Select All").
std::string withoutMnemonics(std::string_view title);
// The shown title of `item`, with the application's name where the item carries it.
std::string titleOf(const PredefinedRealisation& item, std::string_view appName);

} // namespace dovrel::menu
