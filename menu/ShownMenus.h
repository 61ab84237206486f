// Thread: UI. The menus the user sees: the application menu, a window's own menu and the open
// pop-up. Turns model nodes into the entries a backend shows, keeps shown menus in step with
// every change to their nodes (it observes the nodes it shows, and only those), and takes the
// user's choices back to the nodes.
//
// On a system where the menu bar belongs to each window (Linux), a window shows its own menu when
// it has one and the application menu otherwise.
#pragma once

#include "menu/MenuTree.h"
#include "platform/MenuSystem.h"
#include "platform/OsProfile.h"

#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace dovrel::menu {

// The title `node` shows: its own text, or a predefined item's standard title.
std::string shownText(const MenuNode& node, const OsProfile& profile, std::string_view appName);

// How much of one menu (a bar, a pop-up, or a submenu that changed) is shown: entries past the
// first kMaxShownEntries, or nested deeper than kMaxShownDepth submenus, are left out. A page
// can build larger menus (and share one submenu many times over), but no one can use them, and
// a change to a shown menu then costs a bounded amount of toolkit work.
inline constexpr std::size_t kMaxShownEntries = 1000;
inline constexpr std::size_t kMaxShownDepth = 16;

// The entry a backend shows for `node`, with its children as `profile` realises them.
MenuEntry entryFor(const MenuNode& node, const OsProfile& profile, std::string_view appName);

class ShownMenus final : public MenuChangeListener, public MenuObserver {
public:
    ShownMenus(MenuSystem& system, const OsProfile& profile, std::string appName);
    ~ShownMenus() override;

    const OsProfile& profile() const { return profile_; }
    const std::string& appName() const { return appName_; }

    // Installs `menu` as the application menu; answers the one it replaces.
    MenuNode::Ptr setApplicationMenu(MenuNode::Ptr menu);
    const MenuNode::Ptr& applicationMenu() const { return applicationMenu_; }
    // Gives `window` a menu of its own; answers the one it replaces (none at first).
    MenuNode::Ptr setWindowMenu(NativeWindow& window, MenuNode::Ptr menu);
    Result<void> popup(MenuNode::Ptr menu, NativeWindow& window, std::optional<LogicalPosition> at);

    // Windows come and go: a window shows a menu bar from when it is attached.
    void attachWindow(NativeWindow& window);
    void detachWindow(const NativeWindow& window);

    void onMenuChanged(const MenuNode& node, MenuChange change) override;
    void onMenuNodeGone(const MenuNode& node) override;
    void onMenuEntryActivated(NodeSerial serial, bool checked) override;

private:
    struct Window {
        NativeWindow* native;
        MenuNode::Ptr ownMenu;
    };
    void showBar(const Window& window);
    MenuNode* findShown(NodeSerial serial) const;
    // The menu observes the nodes it shows, and only those. Each time the backend is handed
    // entries built from a node (a bar, a pop-up, a menu's new children), the nodes they show
    // are that build's; a node is observed while a build that the backend still shows has it.
    void recordShown(const MenuNode& built);
    void forgetBuild(const MenuNode& built);
    void forgetHidden();

    MenuSystem& system_;
    const OsProfile& profile_;
    std::string appName_;
    MenuNode::Ptr applicationMenu_;
    MenuNode::Ptr popup_; // the last one opened
    std::map<std::string, Window> windows_;
    std::unordered_map<const MenuNode*, std::unordered_set<const MenuNode*>> builds_;
    std::unordered_map<const MenuNode*, std::size_t> observed_; // by the builds that show it
};

} // namespace dovrel::menu
