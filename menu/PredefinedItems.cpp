// The predefined item catalogue.
#include "menu/PredefinedItems.h"

#include <algorithm>

namespace dovrel::menu {
namespace {

struct Row {
    PredefinedItem item;
    std::string_view title;
    bool appendsAppName;
    std::string_view macShortcut;
    std::string_view macAction;
    // Linux: Control where macOS has Command, except Toggle Full Screen, which is F11 there
    // (Control+F is the page's find key). An empty action: not realised on Linux (hiding
    // applications, the Services menu and bringing all windows forward are macOS ideas).
    std::string_view linuxShortcut;
    std::string_view linuxAction;
};

constexpr Row kCatalogue[] = {
    {PredefinedItem::Separator, "", false, "", "separator", "", "separator"},
    {PredefinedItem::Copy, "&Copy", false, "Command+C", "copy:", "Control+C", "Copy"},
    {PredefinedItem::Cut, "Cu&t", false, "Command+X", "cut:", "Control+X", "Cut"},
    {PredefinedItem::Paste, "&Paste", false, "Command+V", "paste:", "Control+V", "Paste"},
    {PredefinedItem::SelectAll, "Select &All", false, "Command+A", "selectAll:", "Control+A",
     "SelectAll"},
    {PredefinedItem::Undo, "Undo", false, "Command+Z", "undo:", "Control+Z", "Undo"},
    {PredefinedItem::Redo, "Redo", false, "Shift+Command+Z", "redo:", "Shift+Control+Z", "Redo"},
    {PredefinedItem::Minimize, "&Minimize", false, "Command+M", "performMiniaturize:", "Control+M",
     "minimize"},
    {PredefinedItem::Maximize, "Zoom", false, "", "performZoom:", "", "maximize"},
    {PredefinedItem::Fullscreen, "Toggle Full Screen", false, "Control+Command+F",
     "toggleFullScreen:", "F11", "fullscreen"},
    {PredefinedItem::Hide, "Hide", true, "Command+H", "hide:", "", ""},
    {PredefinedItem::HideOthers, "Hide Others", false, "Option+Command+H",
     "hideOtherApplications:", "", ""},
    {PredefinedItem::ShowAll, "Show All", false, "", "unhideAllApplications:", "", ""},
    {PredefinedItem::CloseWindow, "C&lose Window", false, "Command+W", "performClose:", "Control+W",
     "close"},
    {PredefinedItem::Quit, "Quit", true, "Command+Q", "terminate:", "Control+Q", "quit"},
    {PredefinedItem::About, "About", true, "", "orderFrontStandardAboutPanel:", "", "about"},
    {PredefinedItem::Services, "Services", false, "", "", "", ""},
    {PredefinedItem::BringAllToFront, "Bring All to Front", false, "", "arrangeInFront:", "", ""},
};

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
    return std::ranges::find(kNames, item, &std::pair<PredefinedItem, std::string_view>::first)
        ->second;
}

std::optional<PredefinedItem> predefinedItemNamed(std::string_view name) {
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
    if (profile.osName == kMacOsProfile.osName) {
        return PredefinedRealisation{row->title, row->appendsAppName, row->macShortcut,
                                     row->macAction};
    }
    if (row->linuxAction.empty()) {
        return std::nullopt;
    }
    return PredefinedRealisation{row->title, row->appendsAppName, row->linuxShortcut,
                                 row->linuxAction};
}

std::string withoutMnemonics(std::string_view title) {
    std::string out;
    std::ranges::copy_if(title, std::back_inserter(out), [](char c) { return c != '&'; });
    return out;
}

std::string titleOf(const PredefinedRealisation& item, std::string_view appName) {
    std::string title = withoutMnemonics(item.title);
    if (item.appendsAppName && !appName.empty()) {
        title += ' ';
        title += appName;
    }
    return title;
}

} // namespace dovrel::menu
