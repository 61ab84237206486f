// The predefined item catalogue.
#include "menu/PredefinedItems.h"

#include <algorithm>

namespace dovrel::menu {
namespace {

using enum StandardAction;

// Holds the predefined items as two constant tables and answers lookups from them. One table gives
// each item's title, shortcuts, selector and action; the other pairs items with the names pages
// write. A realisation picks the columns for the given system, or nothing where the item is not
// realised, and its title still carries mnemonic markers until titleOf strips them and adds the
// application's name. There is no mutable state, so calls need no order.
struct Row {
    PredefinedItem item;
    std::string_view title;
    bool appendsAppName;
    std::string_view macShortcut;
    std::string_view macSelector;
    // Linux: Control where macOS has Command, except Toggle Full Screen, which is F11 there
    // (Control+F is the page's find key).
    std::string_view linuxShortcut;
    // Shared by both systems, unlike the shortcut. None marks the separator and the items that are
    // not realised on Linux.
    StandardAction action;
    // Hiding applications, the Services menu and bringing all windows forward are macOS ideas:
    // not realised on Linux.
    bool onLinux = true;
};

// Bare names such as Copy in the last columns are StandardAction values, which is why the items
// are written with their full PredefinedItem prefix. Rows are found by item, so their order has no
// effect on lookups. A row that omits the last field is realised on Linux.
constexpr Row kCatalogue[] = {
    {PredefinedItem::Separator, "", false, "", "separator", "", None},
    {PredefinedItem::Copy, "&Copy", false, "Command+C", "copy:", "Control+C", Copy},
    {PredefinedItem::Cut, "Cu&t", false, "Command+X", "cut:", "Control+X", Cut},
    {PredefinedItem::Paste, "&Paste", false, "Command+V", "paste:", "Control+V", Paste},
    {PredefinedItem::SelectAll, "Select &All", false, "Command+A", "selectAll:", "Control+A",
     SelectAll},
    {PredefinedItem::Undo, "Undo", false, "Command+Z", "undo:", "Control+Z", Undo},
    {PredefinedItem::Redo, "Redo", false, "Shift+Command+Z", "redo:", "Shift+Control+Z", Redo},
    {PredefinedItem::Minimize, "&Minimize", false, "Command+M", "performMiniaturize:", "Control+M",
     Minimize},
    {PredefinedItem::Maximize, "Zoom", false, "", "performZoom:", "", Maximize},
    {PredefinedItem::Fullscreen, "Toggle Full Screen", false, "Control+Command+F",
     "toggleFullScreen:", "F11", Fullscreen},
    {PredefinedItem::Hide, "Hide", true, "Command+H", "hide:", "", None, false},
    {PredefinedItem::HideOthers, "Hide Others", false, "Option+Command+H",
     "hideOtherApplications:", "", None, false},
    {PredefinedItem::ShowAll, "Show All", false, "", "unhideAllApplications:", "", None, false},
    {PredefinedItem::CloseWindow, "C&lose Window", false, "Command+W", "performClose:", "Control+W",
     Close},
    {PredefinedItem::Quit, "Quit", true, "Command+Q", "terminate:", "Control+Q", Quit},
    {PredefinedItem::About, "About", true, "", "orderFrontStandardAboutPanel:", "", About},
    {PredefinedItem::Services, "Services", false, "", "", "", None, false},
    {PredefinedItem::BringAllToFront, "Bring All to Front", false, "", "arrangeInFront:", "", None,
     false},
};

// Serves both directions of the name lookup, and its order is the order predefinedItemNames
// returns.
constexpr std::pair<PredefinedItem, std::string_view> kNames[] = {
    {PredefinedItem::Separator, "Separator"},
    {PredefinedItem::Copy, "Copy"},
    {PredefinedItem::Cut, "Cut"},
    {PredefinedItem::Paste, "Paste"},
    {PredefinedItem::SelectAll, "SelectAll"},
    {PredefinedItem::Undo, "Undo"},
    {PredefinedItem::Redo, "Redo"},
    {PredefinedItem::Minimize, "Minimize"},
    {PredefinedItem::Maximize, "Maximize"},
    {PredefinedItem::Fullscreen, "Fullscreen"},
    {PredefinedItem::Hide, "Hide"},
    {PredefinedItem::HideOthers, "HideOthers"},
    {PredefinedItem::ShowAll, "ShowAll"},
    {PredefinedItem::CloseWindow, "CloseWindow"},
    {PredefinedItem::Quit, "Quit"},
    {PredefinedItem::About, "About"},
    {PredefinedItem::Services, "Services"},
    {PredefinedItem::BringAllToFront, "BringAllToFront"},
};

} // namespace

std::string_view predefinedItemName(PredefinedItem item) {
    // There is no check for a missing item, so each PredefinedItem needs an entry in kNames; a new
    // enumerator without one would dereference the end.
    return std::ranges::find(kNames, item, &std::pair<PredefinedItem, std::string_view>::first)
        ->second;
}

std::optional<PredefinedItem> predefinedItemNamed(std::string_view name) {
    // Exact match, case included: "SelectAll" is found, "selectAll" is not.
    const auto* it =
        std::ranges::find(kNames, name, &std::pair<PredefinedItem, std::string_view>::second);
    return it == std::end(kNames) ? std::nullopt : std::optional(it->first);
}

std::vector<std::string> predefinedItemNames() {
    std::vector<std::string> names;
    for (const auto& [item, name] : kNames) {
        names.emplace_back(name);
    }
    return names;
}

std::optional<PredefinedRealisation> realisation(PredefinedItem item, const OsProfile& profile) {
    const auto* row = std::ranges::find(kCatalogue, item, &Row::item);
    if (row == std::end(kCatalogue)) {
        return std::nullopt;
    }
    // Any profile whose name is not the macOS one gets the Linux columns.
    if (profile.osName == kMacOsProfile.osName) {
        // The views point into the constant catalogue, so the result stays valid after the call.
        return PredefinedRealisation{row->title, row->appendsAppName, row->macShortcut, row->action,
                                     row->macSelector};
    }
    // Tested only after the macOS branch, so Hide is realised there and gives nothing here.
    if (!row->onLinux) {
        return std::nullopt;
    }
    // CloseWindow, for example, gives "C&lose Window", "Control+W" and Close, with an empty
    // selector.
    return PredefinedRealisation{row->title, row->appendsAppName, row->linuxShortcut, row->action,
                                 ""};
}

std::string withoutMnemonics(std::string_view title) {
    std::string out;
    std::ranges::copy_if(title, std::back_inserter(out), [](char c) { return c != '&'; });
    return out;
}

std::string titleOf(const PredefinedRealisation& item, std::string_view appName) {
    // Markers are stripped before the name is added, so an "&" in the application's name survives:
    // Quit with "A&B" becomes "Quit A&B".
    std::string title = withoutMnemonics(item.title);
    // An empty name adds nothing, not even the space, leaving plain "Quit".
    if (item.appendsAppName && !appName.empty()) {
        title += ' ';
        title += appName;
    }
    return title;
}

} // namespace dovrel::menu
