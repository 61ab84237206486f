// The live menu model and the default application menu.
#include "menu/MenuTree.h"

#include "menu/MenuIds.h"

#include <algorithm>
#include <array>

namespace dovrel::menu {
namespace {

constexpr std::array<std::pair<Kind, std::string_view>, 6> kKinds = {{
    {Kind::Menu, "Menu"},
    {Kind::MenuItem, "MenuItem"},
    {Kind::Predefined, "Predefined"},
    {Kind::Submenu, "Submenu"},
    {Kind::Check, "Check"},
    {Kind::Icon, "Icon"},
}};

MenuNode::Ptr predefinedItem(PredefinedItem item, std::optional<AboutRecord> about = {}) {
    auto node = MenuNode::make(Kind::Predefined);
    node->setPredefined(item, std::move(about));
    return node;
}

MenuNode::Ptr submenu(std::string_view title, std::vector<MenuNode::Ptr> items,
                      std::string id = {}) {
    auto node = MenuNode::make(Kind::Submenu, std::move(id));
    node->setText(std::string(title));
    // Fresh items cannot make a cycle.
    (void)node->insert(0, items);
    return node;
}

} // namespace

std::string_view kindName(Kind kind) {
    return std::ranges::find(kKinds, kind, &std::pair<Kind, std::string_view>::first)->second;
}

std::optional<Kind> kindFromName(std::string_view name) {
    auto it = std::ranges::find(kKinds, name, &std::pair<Kind, std::string_view>::second);
    return it == kKinds.end() ? std::nullopt : std::optional(it->first);
}

MenuNode::Ptr MenuNode::make(Kind kind, std::string id) {
    return Ptr(new MenuNode(kind, id.empty() ? nextId() : std::move(id)));
}

void MenuNode::changed() {
    if (listener_ != nullptr) {
        listener_->onMenuChanged(*this);
    }
}

void MenuNode::setText(std::string text) {
    text_ = std::move(text);
    changed();
}

void MenuNode::setEnabled(bool enabled) {
    enabled_ = enabled;
    changed();
}

void MenuNode::setChecked(bool checked) {
    checked_ = checked;
    changed();
}

Result<void> MenuNode::setAccelerator(std::optional<std::string> accelerator,
                                      const OsProfile& profile) {
    if (accelerator) {
        if (auto parsed = parseAccelerator(*accelerator, profile); !parsed) {
            return std::unexpected(parsed.error());
        }
    }
    accelerator_ = std::move(accelerator);
    changed();
    return {};
}

void MenuNode::setPredefined(PredefinedItem item, std::optional<AboutRecord> about) {
    predefined_ = item;
    about_ = std::move(about);
    changed();
}

bool MenuNode::contains(const MenuNode& node) const {
    return std::ranges::any_of(
        children_, [&](const Ptr& child) { return child.get() == &node || child->contains(node); });
}

Result<void> MenuNode::insert(std::size_t position, const std::vector<Ptr>& items) {
    for (const Ptr& item : items) {
        if (item.get() == this || item->contains(*this)) {
            return fail(std::string(kCycleMessage));
        }
    }
    position = std::min(position, children_.size());
    children_.insert(children_.begin() + std::ptrdiff_t(position), items.begin(), items.end());
    changed();
    return {};
}

Result<void> MenuNode::remove(const MenuNode& item) {
    auto it =
        std::ranges::find_if(children_, [&](const Ptr& child) { return child.get() == &item; });
    if (it == children_.end()) {
        return fail(std::string(kNotChildMessage));
    }
    children_.erase(it);
    changed();
    return {};
}

MenuNode::Ptr MenuNode::removeAt(std::size_t position) {
    if (position >= children_.size()) {
        return nullptr;
    }
    Ptr removed = children_[position];
    children_.erase(children_.begin() + std::ptrdiff_t(position));
    changed();
    return removed;
}

MenuNode::Ptr MenuNode::find(std::string_view id) const {
    for (const Ptr& child : children_) {
        if (child->id() == id) {
            return child;
        }
        if (Ptr found = child->find(id)) {
            return found;
        }
    }
    return nullptr;
}

MenuNode::Ptr buildDefaultMenu(std::string_view appName, std::string_view version) {
    using enum PredefinedItem;
    // The order of construction fixes the generated ids.
    AboutRecord about;
    about.name = std::string(appName);
    about.version = std::string(version);
    auto window = submenu("Window",
                          {predefinedItem(Minimize), predefinedItem(Maximize),
                           predefinedItem(Separator), predefinedItem(CloseWindow)},
                          std::string(kWindowMenuId));
    auto help = submenu("Help", {}, std::string(kHelpMenuId));
    auto application = submenu(appName, {predefinedItem(About, about), predefinedItem(Separator),
                                         predefinedItem(Services), predefinedItem(Separator),
                                         predefinedItem(Hide), predefinedItem(HideOthers),
                                         predefinedItem(Separator), predefinedItem(Quit)});
    auto file = submenu("File", {predefinedItem(CloseWindow)});
    auto edit =
        submenu("Edit", {predefinedItem(Undo), predefinedItem(Redo), predefinedItem(Separator),
                         predefinedItem(Cut), predefinedItem(Copy), predefinedItem(Paste),
                         predefinedItem(SelectAll)});
    auto view = submenu("View", {predefinedItem(Fullscreen)});
    auto menu = MenuNode::make(Kind::Menu);
    (void)menu->insert(0, {application, file, edit, view, window, help});
    return menu;
}

std::vector<MenuNode::Ptr> realisedChildren(const MenuNode& node, const OsProfile& profile) {
    std::vector<MenuNode::Ptr> out;
    auto isSeparator = [](const MenuNode::Ptr& item) {
        return item->kind() == Kind::Predefined && item->predefined() == PredefinedItem::Separator;
    };
    for (const MenuNode::Ptr& child : node.children()) {
        if (child->kind() == Kind::Predefined && !realisation(child->predefined(), profile)) {
            continue; // no meaning on this system
        }
        if (isSeparator(child) && (out.empty() || isSeparator(out.back()))) {
            continue;
        }
        out.push_back(child);
    }
    if (!out.empty() && isSeparator(out.back())) {
        out.pop_back();
    }
    return out;
}

} // namespace dovrel::menu
