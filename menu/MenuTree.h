// Thread: UI. The live menu model: menus, submenus and items as pages and the shell build them,
// toolkit-neutral. A backend realises a tree as its own menus and follows its changes.
#pragma once

#include "base/Error.h"
#include "menu/Accelerator.h"
#include "menu/PredefinedItems.h"
#include "platform/MenuSystem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace dovrel::menu {

enum class Kind { Menu, MenuItem, Predefined, Submenu, Check, Icon };

// "Menu", "MenuItem", "Predefined", "Submenu", "Check", "Icon".
std::string_view kindName(Kind kind);
std::optional<Kind> kindFromName(std::string_view name);
// Every kind's name, in that order.
std::vector<std::string> kindNames();

class MenuNode;
class MenuNodes;

enum class MenuChange {
    Attributes, // text, state, shortcut, icon or predefined item
    Children,   // inserted or removed children
};

// Told of the changes to the nodes it observes (MenuNode::observe), so that a shown menu follows
// at once, and of an observed node's end.
class MenuChangeListener {
public:
    virtual ~MenuChangeListener() = default;
    virtual void onMenuChanged(const MenuNode& node, MenuChange change) = 0;
    // `node` is going; it is observed no more.
    virtual void onMenuNodeGone(const MenuNode& node) = 0;
};

// One menu object. Menus and submenus hold children; the others are items. (The menu plugin keeps
// the ones a page holds in the page's resource store.)
class MenuNode final {
public:
    using Ptr = std::shared_ptr<MenuNode>;

    // Made by MenuNodes::make.
    ~MenuNode();
    MenuNode(const MenuNode&) = delete;
    MenuNode& operator=(const MenuNode&) = delete;

    Kind kind() const { return kind_; }
    const std::string& id() const { return id_; }
    // Unique among its application's nodes for the application's life: how a shown menu names
    // the node.
    NodeSerial serial() const { return serial_; }

    const std::string& text() const { return text_; }
    void setText(std::string text);
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);
    bool checked() const { return checked_; }
    void setChecked(bool checked);
    const std::optional<std::string>& accelerator() const { return accelerator_; }
    // The text is checked by the accelerator parser; nothing removes the shortcut.
    Result<void> setAccelerator(std::optional<std::string> accelerator, const OsProfile& profile);

    const std::optional<MenuIcon>& icon() const { return icon_; }
    void setIcon(std::optional<MenuIcon> icon);

    // What a click does (items made with a handler): called with the node's id.
    using ClickHandler = std::function<void(const std::string& id)>;
    void setClickHandler(ClickHandler handler) { onClick_ = std::move(handler); }
    void click() const;

    PredefinedItem predefined() const { return predefined_; }
    const std::optional<AboutInfo>& about() const { return about_; }
    void setPredefined(PredefinedItem item, std::optional<AboutInfo> about);

    // `listener` is told of this node's changes until it stops observing or the node goes. A
    // listener observes a node once, however often it asks.
    void observe(MenuChangeListener& listener) const;
    void stopObserving(MenuChangeListener& listener) const;

    // Menus and submenus.
    const std::vector<Ptr>& children() const { return children_; }
    // The menus that hold this node, each with how many times it holds it (a menu may hold the
    // same item many times): one entry per menu, so letting go of one costs the same however
    // often the item appears.
    const std::unordered_map<const MenuNode*, std::size_t>& holders() const { return holders_; }
    bool holdsChildren() const { return kind_ == Kind::Menu || kind_ == Kind::Submenu; }
    // Inserts `items` from `position` on (clamped to the end). Refused, changing nothing, when
    // one of them is this node or contains it, when this node would hold more than
    // kMaxMenuChildren, or when a path through it would pass kMaxMenuLevels. Each node below
    // `items` and above this one is visited once.
    Result<void> insert(std::size_t position, const std::vector<Ptr>& items);
    Result<void> remove(const MenuNode& item);
    Ptr removeAt(std::size_t position); // nothing past the end
    // The first node with `id` among the children, depth first.
    Ptr find(std::string_view id) const;

private:
    friend class MenuNodes;
    // What the nodes of one application share; each node holds it, so that a node that outlives
    // its MenuNodes (in a store emptied later) still counts itself out.
    struct Counts {
        std::size_t live = 0;
        NodeSerial lastSerial = 0;
        std::uint64_t nextId = 0;
    };
    MenuNode(std::shared_ptr<Counts> counts, Kind kind, std::string id);
    void releaseChild(const Ptr& child);
    void changed(MenuChange change) const;

    std::shared_ptr<Counts> counts_;
    Kind kind_;
    std::string id_;
    NodeSerial serial_;
    std::string text_;
    bool enabled_ = true;
    bool checked_ = false;
    std::optional<std::string> accelerator_;
    std::optional<MenuIcon> icon_;
    ClickHandler onClick_;
    PredefinedItem predefined_ = PredefinedItem::Separator;
    std::optional<AboutInfo> about_;
    std::vector<Ptr> children_;
    std::unordered_map<const MenuNode*, std::size_t> holders_; // each holder lets go of its own
    mutable std::vector<MenuChangeListener*> observers_;
};

// Thread: UI. The menu objects of one application: how many exist (the object budget is judged
// against it), the serials that name them on screen, and the counter ids are drawn from. The
// application owns one; no count is kept for the whole process.
class MenuNodes {
public:
    // `id` empty: the next value of this application's counter, in decimal (from 0, only
    // growing).
    MenuNode::Ptr make(Kind kind, std::string id = {});
    // How many of these nodes exist.
    std::size_t live() const { return counts_->live; }

private:
    std::shared_ptr<MenuNode::Counts> counts_ = std::make_shared<MenuNode::Counts>();
};

// The first node at or below `root` whose serial is `serial`; each node visited once.
MenuNode* nodeWithSerial(const MenuNode::Ptr& root, NodeSerial serial);

// Bounds of what a page can build: children of one menu, and nodes on a path from a menu down.
inline constexpr std::size_t kMaxMenuChildren = 4096;
inline constexpr std::size_t kMaxMenuLevels = 64;

inline constexpr std::string_view kCycleMessage =
    "Adding this submenu would create a cycle; a submenu cannot contain itself";
inline constexpr std::string_view kTooManyChildrenMessage =
    "a menu or submenu holds at most 4096 items";
inline constexpr std::string_view kTooDeepMessage = "menus nest at most 64 levels deep";
inline constexpr std::string_view kNotChildMessage =
    "This menu item is not a child of this `Menu` or `Submenu`";

// The default application menu, built in the documented order so that its generated ids follow
// it: application submenu (titled `appName`), File, Edit, View, Window, Help. It makes
// kDefaultMenuNodes nodes.
MenuNode::Ptr buildDefaultMenu(MenuNodes& nodes, std::string_view appName,
                               std::string_view version);
inline constexpr std::size_t kDefaultMenuNodes = 28;

// The items of `node` as `profile` realises them: items with no meaning there left out, and the
// separators that leaves at either end or side by side collapsed.
std::vector<MenuNode::Ptr> realisedChildren(const MenuNode& node, const OsProfile& profile);

} // namespace dovrel::menu
