// The shown menus: entries built from nodes, changes followed, choices taken back to the nodes.
#include "menu/ShownMenus.h"

#include "platform/NativeWindow.h"

#include <unordered_set>

namespace dovrel::menu {
namespace {

// The one mapping from what a node is to how it is shown. A predefined item is shown as the
// backend's own (`Standard`) entry, or as a line when it is the separator; `realised` says
// whether `profile` shows it at all.
MenuEntry::Kind entryKind(const MenuNode& node, bool realised) {
    switch (node.kind()) {
    case Kind::Menu:
    case Kind::Submenu:
        return MenuEntry::Kind::Submenu;
    case Kind::Check:
        return MenuEntry::Kind::Check;
    case Kind::Icon:
        return MenuEntry::Kind::Icon;
    case Kind::Predefined:
        return realised && node.predefined() == PredefinedItem::Separator
                   ? MenuEntry::Kind::Separator
                   : MenuEntry::Kind::Standard;
    case Kind::MenuItem:
        break;
    }
    return MenuEntry::Kind::Item;
}

// The entry without its children.
MenuEntry attributesOf(const MenuNode& node, const OsProfile& profile, std::string_view appName) {
    MenuEntry entry;
    entry.node = node.serial();
    entry.text = shownText(node, profile, appName);
    entry.enabled = node.enabled();
    entry.checked = node.checked();
    entry.icon = node.icon();
    entry.kind = entryKind(node, false);
    std::optional<std::string> shortcut = node.accelerator();
    if (node.kind() == Kind::Predefined) {
        if (auto realised = realisation(node.predefined(), profile)) {
            entry.kind = entryKind(node, true);
            entry.action = realised->action;
            if (!realised->shortcut.empty()) {
                shortcut = std::string(realised->shortcut);
            }
        }
        entry.about = node.about();
    }
    if (shortcut) {
        // Texts are checked when they are set; the catalogue's own are valid.
        if (auto chord = parseAccelerator(*shortcut, profile)) {
            entry.shortcut = *chord;
        }
    }
    return entry;
}

// What is left to show of one menu: entries and submenu levels.
struct ShowBudget {
    std::size_t entries = kMaxShownEntries;
    std::size_t depth = kMaxShownDepth;
};

MenuEntry entryWithin(const MenuNode& node, const OsProfile& profile, std::string_view appName,
                      ShowBudget& budget);

// Calls `visit(child)` for each of `node`'s children that is shown, in order, while `budget`
// lasts; `visit` goes on below the child with what is left of it.
template <typename Visit>
void forEachShownChild(const MenuNode& node, const OsProfile& profile, ShowBudget& budget,
                       Visit visit) {
    if (budget.depth == 0) {
        return;
    }
    --budget.depth;
    for (const MenuNode::Ptr& child : realisedChildren(node, profile)) {
        if (budget.entries == 0) {
            break;
        }
        --budget.entries;
        visit(*child);
    }
    ++budget.depth;
}

std::vector<MenuEntry> childEntries(const MenuNode& node, const OsProfile& profile,
                                    std::string_view appName, ShowBudget& budget) {
    std::vector<MenuEntry> children;
    forEachShownChild(node, profile, budget, [&](const MenuNode& child) {
        children.push_back(entryWithin(child, profile, appName, budget));
    });
    return children;
}

// Adds `node` and what is shown below it to `shown`.
void collectShown(const MenuNode& node, const OsProfile& profile, ShowBudget& budget,
                  std::unordered_set<const MenuNode*>& shown) {
    shown.insert(&node);
    if (node.holdsChildren()) {
        forEachShownChild(node, profile, budget, [&](const MenuNode& child) {
            collectShown(child, profile, budget, shown);
        });
    }
}

std::vector<MenuEntry> childEntries(const MenuNode& node, const OsProfile& profile,
                                    std::string_view appName) {
    ShowBudget budget;
    return childEntries(node, profile, appName, budget);
}

MenuEntry entryWithin(const MenuNode& node, const OsProfile& profile, std::string_view appName,
                      ShowBudget& budget) {
    MenuEntry entry = attributesOf(node, profile, appName);
    if (node.holdsChildren()) {
        entry.children = childEntries(node, profile, appName, budget);
    }
    return entry;
}

} // namespace

std::string shownText(const MenuNode& node, const OsProfile& profile, std::string_view appName) {
    if (node.kind() != Kind::Predefined || !node.text().empty()) {
        return node.text();
    }
    auto realised = realisation(node.predefined(), profile);
    if (!realised) {
        // Not shown on this system: its standard title as macOS has it.
        realised = realisation(node.predefined(), kMacOsProfile);
    }
    return realised ? titleOf(*realised, appName) : std::string();
}

MenuEntry entryFor(const MenuNode& node, const OsProfile& profile, std::string_view appName) {
    ShowBudget budget;
    return entryWithin(node, profile, appName, budget);
}

ShownMenus::ShownMenus(MenuSystem& system, const OsProfile& profile, std::string appName)
    : system_(system), profile_(profile), appName_(std::move(appName)) {
    system_.setObserver(this);
}

ShownMenus::~ShownMenus() {
    system_.setObserver(nullptr);
    for (const auto& [node, builds] : observed_) {
        node->stopObserving(*this);
    }
}

void ShownMenus::recordShown(const MenuNode& built) {
    std::unordered_set<const MenuNode*> shown;
    ShowBudget budget;
    collectShown(built, profile_, budget, shown);
    // The new build counts before the old one is forgotten, so that a node both show stays
    // observed throughout.
    for (const MenuNode* node : shown) {
        if (++observed_[node] == 1) {
            node->observe(*this);
        }
    }
    forgetBuild(built);
    builds_[&built] = std::move(shown);
}

void ShownMenus::forgetBuild(const MenuNode& built) {
    auto build = builds_.find(&built);
    if (build == builds_.end()) {
        return;
    }
    for (const MenuNode* node : build->second) {
        if (auto it = observed_.find(node); it != observed_.end() && --it->second == 0) {
            node->stopObserving(*this);
            observed_.erase(it);
        }
    }
    builds_.erase(build);
}

void ShownMenus::forgetHidden() {
    std::vector<const MenuNode*> hidden;
    for (const auto& [built, nodes] : builds_) {
        if (!system_.shows(built->serial())) {
            hidden.push_back(built);
        }
    }
    for (const MenuNode* built : hidden) {
        forgetBuild(*built);
    }
}

void ShownMenus::onMenuNodeGone(const MenuNode& node) {
    forgetBuild(node);
    observed_.erase(&node);
    for (auto& [built, nodes] : builds_) {
        nodes.erase(&node);
    }
}

void ShownMenus::showBar(const Window& window) {
    const MenuNode::Ptr& menu = window.ownMenu ? window.ownMenu : applicationMenu_;
    std::optional<MenuEntry> bar;
    if (menu) {
        bar = entryFor(*menu, profile_, appName_);
    }
    // A backend refuses only a window it no longer has; the window's detach follows.
    (void)system_.setMenuBar(*window.native, bar);
    if (menu) {
        recordShown(*menu);
    }
    forgetHidden();
}

MenuNode::Ptr ShownMenus::setApplicationMenu(MenuNode::Ptr menu) {
    std::swap(applicationMenu_, menu);
    for (const auto& [label, window] : windows_) {
        if (!window.ownMenu) {
            showBar(window);
        }
    }
    return menu;
}

MenuNode::Ptr ShownMenus::setWindowMenu(NativeWindow& window, MenuNode::Ptr menu) {
    auto [it, added] = windows_.try_emplace(window.label(), Window{&window, nullptr});
    std::swap(it->second.ownMenu, menu);
    showBar(it->second);
    return menu;
}

Result<void> ShownMenus::popup(MenuNode::Ptr menu, NativeWindow& window,
                               std::optional<LogicalPosition> at) {
    popup_ = std::move(menu);
    auto shown = system_.popup(entryFor(*popup_, profile_, appName_), window, at);
    recordShown(*popup_);
    forgetHidden();
    return shown;
}

void ShownMenus::attachWindow(NativeWindow& window) {
    auto [it, added] = windows_.try_emplace(window.label(), Window{&window, nullptr});
    it->second.native = &window;
    showBar(it->second);
}

void ShownMenus::detachWindow(const NativeWindow& window) {
    windows_.erase(window.label());
    forgetHidden();
}

void ShownMenus::onMenuChanged(const MenuNode& node, MenuChange change) {
    if (!system_.shows(node.serial())) {
        return; // built or changed off screen: shown as it is when installed
    }
    if (change == MenuChange::Children) {
        system_.replaceChildren(node.serial(), childEntries(node, profile_, appName_));
        recordShown(node);
        forgetHidden();
    } else {
        system_.update(attributesOf(node, profile_, appName_));
    }
}

MenuNode* ShownMenus::findShown(NodeSerial serial) const {
    if (MenuNode* found = nodeWithSerial(applicationMenu_, serial)) {
        return found;
    }
    for (const auto& [label, window] : windows_) {
        if (MenuNode* found = nodeWithSerial(window.ownMenu, serial)) {
            return found;
        }
    }
    return nodeWithSerial(popup_, serial);
}

void ShownMenus::onMenuEntryActivated(NodeSerial serial, bool checked) {
    MenuNode* node = findShown(serial);
    if (node == nullptr || node->kind() == Kind::Predefined) {
        return; // predefined items act by themselves and tell nobody
    }
    if (node->kind() == Kind::Check) {
        node->setChecked(checked);
    }
    node->click();
}

} // namespace dovrel::menu
