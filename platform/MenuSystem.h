// Thread: UI. Native menus: a toolkit-neutral model, realised by each backend as its own menus.
#pragma once

#include "base/Error.h"
#include "platform/Geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace dovrel {

class NativeWindow;

struct MenuItemModel {
    enum class Kind { Normal, Check, Icon, Separator, Submenu, Predefined };
    Kind kind = Kind::Normal;
    std::string id;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::optional<std::string> accelerator; // e.g. "CmdOrCtrl+Q"
    std::string predefinedAction;           // for Predefined: "quit", "copy", ...
    std::vector<MenuItemModel> children;    // for Submenu
};

struct MenuModel {
    std::string id;
    std::vector<MenuItemModel> items;
};

// Reports activations of menu items; calls come on the UI thread.
class MenuObserver {
public:
    virtual ~MenuObserver() = default;
    virtual void onMenuItemActivated(const std::string& itemId) = 0;
};

class MenuSystem {
public:
    virtual ~MenuSystem() = default;
    virtual void setObserver(MenuObserver* observer) = 0;
    virtual Result<void> setApplicationMenu(const MenuModel& menu) = 0;
    virtual Result<void> popup(const MenuModel& menu, NativeWindow& window,
                               std::optional<LogicalPosition> at) = 0;
};

} // namespace dovrel
