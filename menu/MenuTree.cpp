// The live menu model and the default application menu.
#include "menu/MenuTree.h"

#include "menu/MenuIds.h"

#include <algorithm>
#include <array>
#include <unordered_set>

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

static std::vector<MenuChangeListener*>& listeners() {
    static std::vector<MenuChangeListener*> all; // UI thread only
    return all;
}

MenuChangeListener::MenuChangeListener() {
    listeners().push_back(this);
}

MenuChangeListener::~MenuChangeListener() {
    std::erase(listeners(), this);
}

static std::size_t live = 0; // UI thread only

MenuNode::MenuNode(Kind kind, std::string id) : kind_(kind), id_(std::move(id)) {
    static std::uint64_t lastSerial = 0; // UI thread only
    serial_ = ++lastSerial;
    ++live;
}

MenuNode::~MenuNode() {
    --live;
}

std::size_t MenuNode::liveCount() {
    return live;
}

MenuNode::Ptr MenuNode::make(Kind kind, std::string id) {
    return Ptr(new MenuNode(kind, id.empty() ? nextId() : std::move(id)));
}

void MenuNode::changed(MenuChange change) const {
    for (MenuChangeListener* listener : listeners()) {
        listener->onMenuChanged(*this, change);
    }
}

void MenuNode::setIcon(std::optional<MenuIcon> icon) {
    icon_ = std::move(icon);
    changed(MenuChange::Attributes);
}

void MenuNode::click() const {
    if (onClick_) {
        onClick_(id_);
    }
}

void MenuNode::setText(std::string text) {
    text_ = std::move(text);
    changed(MenuChange::Attributes);
}

void MenuNode::setEnabled(bool enabled) {
    enabled_ = enabled;
    changed(MenuChange::Attributes);
}

void MenuNode::setChecked(bool checked) {
    checked_ = checked;
    changed(MenuChange::Attributes);
}

Result<void> MenuNode::setAccelerator(std::optional<std::string> accelerator,
                                      const OsProfile& profile) {
    if (accelerator) {
        if (auto parsed = parseAccelerator(*accelerator, profile); !parsed) {
            return std::unexpected(parsed.error());
        }
    }
    accelerator_ = std::move(accelerator);
    changed(MenuChange::Attributes);
    return {};
}

void MenuNode::setPredefined(PredefinedItem item, std::optional<AboutRecord> about) {
    predefined_ = item;
    about_ = std::move(about);
    changed(MenuChange::Attributes);
}

// Visits every node below `root` once (a node may sit in several menus), depth first in menu
// order, until `visit` returns true; iterative, so deep menus cannot exhaust the stack.
template <typename Visit>
static const MenuNode* firstBelow(const MenuNode& root, Visit visit) {
    std::unordered_set<const MenuNode*> seen;
    std::vector<const MenuNode*> pending;
    for (auto it = root.children().rbegin(); it != root.children().rend(); ++it) {
        pending.push_back(it->get());
    }
    while (!pending.empty()) {
        const MenuNode* node = pending.back();
        pending.pop_back();
        if (!seen.insert(node).second) {
            continue;
        }
        if (visit(*node)) {
            return node;
        }
        for (auto it = node->children().rbegin(); it != node->children().rend(); ++it) {
            pending.push_back(it->get());
        }
    }
    return nullptr;
}

bool MenuNode::contains(const MenuNode& node) const {
    return firstBelow(*this, [&node](const MenuNode& below) { return &below == &node; }) != nullptr;
}

Result<void> MenuNode::insert(std::size_t position, const std::vector<Ptr>& items) {
    for (const Ptr& item : items) {
        if (item.get() == this || item->contains(*this)) {
            return fail(std::string(kCycleMessage));
        }
    }
    position = std::min(position, children_.size());
    children_.insert(children_.begin() + std::ptrdiff_t(position), items.begin(), items.end());
    changed(MenuChange::Children);
    return {};
}

Result<void> MenuNode::remove(const MenuNode& item) {
    auto it =
        std::ranges::find_if(children_, [&](const Ptr& child) { return child.get() == &item; });
    if (it == children_.end()) {
        return fail(std::string(kNotChildMessage));
    }
    children_.erase(it);
    changed(MenuChange::Children);
    return {};
}

MenuNode::Ptr MenuNode::removeAt(std::size_t position) {
    if (position >= children_.size()) {
        return nullptr;
    }
    Ptr removed = children_[position];
    children_.erase(children_.begin() + std::ptrdiff_t(position));
    changed(MenuChange::Children);
    return removed;
}

MenuNode::Ptr MenuNode::find(std::string_view id) const {
    const MenuNode* found =
        firstBelow(*this, [id](const MenuNode& below) { return below.id() == id; });
    if (found == nullptr) {
        return nullptr;
    }
    // Its holder's pointer, to share ownership.
    Ptr shared;
    firstBelow(*this, [&](const MenuNode& below) {
        for (const Ptr& child : below.children()) {
            if (child.get() == found) {
                shared = child;
                return true;
            }
        }
        return false;
    });
    if (!shared) {
        for (const Ptr& child : children_) {
            if (child.get() == found) {
                shared = child;
            }
        }
    }
    return shared;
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
