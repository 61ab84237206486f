// The live menu model and the default application menu.
#include "menu/MenuTree.h"

#include "menu/MenuIds.h"

#include <algorithm>
#include <array>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace dovrel::menu {
namespace {

// Keeps menus as a graph of shared nodes, where one node may sit in several menus, builds the
// default application menu, and picks the children a given system can show. MenuNodes::make
// creates nodes whose ids and serials come from a shared Counts. Structural edits keep a holder's
// children_ and the child's holders_ in step; insert refuses cycles and excess depth, which the
// recursive level counts rely on. Successful edits end in changed(), which tells the listeners
// that observe() registered.
constexpr std::array<std::pair<Kind, std::string_view>, 6> kKinds = {{
    {Kind::Menu, "Menu"},
    {Kind::MenuItem, "MenuItem"},
    {Kind::Predefined, "Predefined"},
    {Kind::Submenu, "Submenu"},
    {Kind::Check, "Check"},
    {Kind::Icon, "Icon"},
}};

MenuNode::Ptr predefinedItem(MenuNodes& nodes, PredefinedItem item,
                             std::optional<AboutInfo> about = {}) {
    auto node = nodes.make(Kind::Predefined);
    node->setPredefined(item, std::move(about));
    return node;
}

// The caller has already made `items` when this runs, so a generated submenu id comes after the
// ids of its items.
MenuNode::Ptr submenu(MenuNodes& nodes, std::string_view title, std::vector<MenuNode::Ptr> items,
                      std::string id = {}) {
    auto node = nodes.make(Kind::Submenu, std::move(id));
    node->setText(std::string(title));
    // Fresh items cannot make a cycle.
    (void)node->insert(0, items);
    return node;
}

} // namespace

std::string_view kindName(Kind kind) {
    // The result of find is dereferenced without an end check, so a new Kind needs its row in
    // kKinds before it can be named.
    return std::ranges::find(kKinds, kind, &std::pair<Kind, std::string_view>::first)->second;
}

std::optional<Kind> kindFromName(std::string_view name) {
    auto it = std::ranges::find(kKinds, name, &std::pair<Kind, std::string_view>::second);
    return it == kKinds.end() ? std::nullopt : std::optional(it->first);
}

std::vector<std::string> kindNames() {
    std::vector<std::string> names;
    for (const auto& [kind, name] : kKinds) {
        names.emplace_back(name);
    }
    return names;
}

// `counts` is moved from first, so the serial is drawn through the member; counts_ must stay
// declared ahead of serial_ in the class for that to work.
MenuNode::MenuNode(std::shared_ptr<Counts> counts, Kind kind, std::string id)
    : counts_(std::move(counts)), kind_(kind), id_(std::move(id)), serial_(++counts_->lastSerial) {
    ++counts_->live;
}

MenuNode::~MenuNode() {
    // Emptying observers_ first means a listener that calls stopObserving from onMenuNodeGone does
    // not alter the list being walked. Children are still attached at this point.
    for (MenuChangeListener* listener : std::exchange(observers_, {})) {
        listener->onMenuNodeGone(*this);
    }
    // Children are released here one after another, not each inside its holder's destructor: a
    // long chain of submenus must not recurse as deep as it is long.
    std::vector<Ptr> releasing;
    auto takeChildren = [&releasing](MenuNode& node) {
        for (Ptr& child : node.children_) {
            // The child's holders_ entry is a raw pointer to this node, so it must go before the
            // node does, or a later levelsDownTo would follow it. The release also has to precede
            // the move, which empties `child`.
            node.releaseChild(child);
            releasing.push_back(std::move(child));
        }
        node.children_.clear();
    };
    takeChildren(*this);
    while (!releasing.empty()) {
        Ptr node = std::move(releasing.back());
        releasing.pop_back();
        // A count of 1 means this is the last owner. For a chain A > B > C, A's end queues B; B
        // hands C to the queue and dies childless, then C follows. A node still held elsewhere
        // keeps its children.
        if (node.use_count() == 1) {
            takeChildren(*node); // it goes now, with nothing left below it
        }
    }
    --counts_->live;
}

MenuNode::Ptr MenuNodes::make(Kind kind, std::string id) {
    // A given id is used as it stands and does not advance the counter.
    if (id.empty()) {
        id = std::to_string(counts_->nextId++);
    }
    return MenuNode::Ptr(new MenuNode(counts_, kind, std::move(id)));
}

void MenuNode::observe(MenuChangeListener& listener) const {
    // A listener is listed once however often it registers, so a single stopObserving is enough.
    // The list holds plain pointers: a listener must stop observing before it is destroyed.
    if (std::ranges::find(observers_, &listener) == observers_.end()) {
        observers_.push_back(&listener);
    }
}

void MenuNode::stopObserving(MenuChangeListener& listener) const {
    std::erase(observers_, &listener);
}

void MenuNode::changed(MenuChange change) const {
    // A listener may start or stop observing nodes, this one included, while it is told.
    const std::vector<MenuChangeListener*> told = observers_;
    for (MenuChangeListener* listener : told) {
        // The copy may name a listener that an earlier one has just removed and perhaps destroyed,
        // hence the second look. One added during the round first hears of the next change.
        if (std::ranges::find(observers_, listener) != observers_.end()) {
            listener->onMenuChanged(*this, change);
        }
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
    // Parsing serves only as a check, and the text itself is stored. On failure the old shortcut
    // stays and no listener is told; nullopt clears the shortcut without a check.
    if (accelerator) {
        DOVREL_TRY(parseAccelerator(*accelerator, profile));
    }
    accelerator_ = std::move(accelerator);
    changed(MenuChange::Attributes);
    return {};
}

void MenuNode::setPredefined(PredefinedItem item, std::optional<AboutInfo> about) {
    predefined_ = item;
    about_ = std::move(about);
    changed(MenuChange::Attributes);
}

// Visits every node at or below `roots` once (a node may sit in several menus), depth first in
// menu order, until `visit` returns true; iterative, so deep menus cannot exhaust the stack, and
// a shared tree costs its nodes, never its paths.
template <typename Visit>
static const MenuNode* firstAmong(std::span<const MenuNode::Ptr> roots, Visit visit) {
    std::unordered_set<const MenuNode*> seen;
    std::vector<const MenuNode*> pending;
    // Pushed in reverse so that the first root is popped first. With roots A, B and A holding C,
    // the visits go A, C, B.
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
        pending.push_back(it->get());
    }
    while (!pending.empty()) {
        const MenuNode* node = pending.back();
        pending.pop_back();
        // A shared node can be pending several times before its first visit, so duplicates are
        // dropped when popped, not when pushed.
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

// `root` itself is not visited; a caller that also wants it tests it separately, as nodeWithSerial
// does.
template <typename Visit>
static const MenuNode* firstBelow(const MenuNode& root, Visit visit) {
    return firstAmong(root.children(), visit);
}

// The most levels a path takes from a menu above `node` down to it (1: nothing holds it), each
// holder counted once. Trees keep within kMaxMenuLevels, so the recursion is that shallow.
static std::size_t levelsDownTo(const MenuNode& node,
                                std::unordered_map<const MenuNode*, std::size_t>& known) {
    // The longest path counts: an item in a submenu of a menu gives 3, even if it also sits
    // directly in another menu. Remembered results keep heavily shared nodes from being measured
    // once per path.
    if (const auto it = known.find(&node); it != known.end()) {
        return it->second;
    }
    std::size_t levels = 1;
    for (const auto& [holder, times] : node.holders()) {
        levels = std::max(levels, levelsDownTo(*holder, known) + 1);
    }
    known.emplace(&node, levels);
    return levels;
}

// The most levels a path takes from `node` down (1: it holds nothing), each node counted once.
static std::size_t levelsFrom(const MenuNode& node,
                              std::unordered_map<const MenuNode*, std::size_t>& known) {
    if (const auto it = known.find(&node); it != known.end()) {
        return it->second;
    }
    std::size_t levels = 1;
    for (const MenuNode::Ptr& child : node.children()) {
        levels = std::max(levels, levelsFrom(*child, known) + 1);
    }
    known.emplace(&node, levels);
    return levels;
}

// Every check comes before the first change, so a refused insert leaves the tree as it was and
// tells no listener. An accepted batch is announced once.
Result<void> MenuNode::insert(std::size_t position, const std::vector<Ptr>& items) {
    // One walk over everything inserted: none of it may be this node or hold it.
    const std::span<const Ptr> inserted(items);
    if (firstAmong(inserted, [this](const MenuNode& below) { return &below == this; }) != nullptr) {
        return fail(std::string(kCycleMessage));
    }
    // Compares with the room left instead of adding sizes, and the min keeps that subtraction from
    // wrapping below zero.
    if (items.size() > kMaxMenuChildren - std::min(children_.size(), kMaxMenuChildren)) {
        return fail(std::string(kTooManyChildrenMessage));
    }
    std::unordered_map<const MenuNode*, std::size_t> above;
    std::unordered_map<const MenuNode*, std::size_t> below;
    const std::size_t levelsHere = levelsDownTo(*this, above);
    for (const Ptr& item : items) {
        // Both counts include their own end, so the sum is the full path: a submenu at level 2
        // taking an item of 2 levels makes 4. `below` is shared by the items, so common subtrees
        // are measured once.
        if (levelsHere + levelsFrom(*item, below) > kMaxMenuLevels) {
            return fail(std::string(kTooDeepMessage));
        }
    }
    // A position past the end appends.
    position = std::min(position, children_.size());
    children_.insert(children_.begin() + std::ptrdiff_t(position), items.begin(), items.end());
    for (const Ptr& item : items) {
        // Counts places, not holders: an item listed twice adds 2 here.
        ++item->holders_[this];
    }
    changed(MenuChange::Children);
    return {};
}

// Gives up one place only; a child held twice by this node keeps its entry until the second
// release. The caller takes the pointer out of children_ itself.
void MenuNode::releaseChild(const Ptr& child) {
    if (const auto it = child->holders_.find(this);
        it != child->holders_.end() && --it->second == 0) {
        child->holders_.erase(it);
    }
}

Result<void> MenuNode::remove(const MenuNode& item) {
    auto it =
        std::ranges::find_if(children_, [&](const Ptr& child) { return child.get() == &item; });
    if (it == children_.end()) {
        return fail(std::string(kNotChildMessage));
    }
    // Must come before the erase, which may destroy the child and leave `item` dangling. Only the
    // first place is removed when the node holds the item more than once.
    releaseChild(*it);
    children_.erase(it);
    changed(MenuChange::Children);
    return {};
}

MenuNode::Ptr MenuNode::removeAt(std::size_t position) {
    if (position >= children_.size()) {
        return nullptr;
    }
    // This copy keeps the node alive through the erase and passes a share of it to the caller.
    Ptr removed = children_[position];
    releaseChild(removed);
    children_.erase(children_.begin() + std::ptrdiff_t(position));
    changed(MenuChange::Children);
    return removed;
}

// Includes `root` in the search. The returned pointer owns nothing, so it lasts only while
// something else holds the node.
MenuNode* nodeWithSerial(const MenuNode::Ptr& root, NodeSerial serial) {
    if (!root) {
        return nullptr;
    }
    if (root->serial() == serial) {
        return root.get();
    }
    // Every node is owned without const; the search only reads.
    return const_cast<MenuNode*>(
        firstBelow(*root, [serial](const MenuNode& below) { return below.serial() == serial; }));
}

// Searches below this node, not the node itself, and the first match in menu order wins when ids
// repeat.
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
    // The walk above looks into nodes below this one, never into this one's own list. If this
    // holds A and A holds B, B is found through A, but A only here.
    if (!shared) {
        for (const Ptr& child : children_) {
            if (child.get() == found) {
                shared = child;
            }
        }
    }
    return shared;
}

MenuNode::Ptr buildDefaultMenu(MenuNodes& nodes, std::string_view appName,
                               std::string_view version) {
    using enum PredefinedItem;
    // The order of construction fixes the generated ids.
    AboutInfo about;
    about.name = std::string(appName);
    about.version = std::string(version);
    // Built first though shown fifth: its four items draw the first ids and the submenu uses its
    // fixed one. Moving any of these statements would renumber the generated ids that follow.
    auto window = submenu(nodes, "Window",
                          {predefinedItem(nodes, Minimize), predefinedItem(nodes, Maximize),
                           predefinedItem(nodes, Separator), predefinedItem(nodes, CloseWindow)},
                          std::string(kWindowMenuId));
    auto help = submenu(nodes, "Help", {}, std::string(kHelpMenuId));
    auto application =
        submenu(nodes, appName,
                {predefinedItem(nodes, About, about), predefinedItem(nodes, Separator),
                 predefinedItem(nodes, Services), predefinedItem(nodes, Separator),
                 predefinedItem(nodes, Hide), predefinedItem(nodes, HideOthers),
                 predefinedItem(nodes, Separator), predefinedItem(nodes, Quit)});
    auto file = submenu(nodes, "File", {predefinedItem(nodes, CloseWindow)});
    auto edit = submenu(nodes, "Edit",
                        {predefinedItem(nodes, Undo), predefinedItem(nodes, Redo),
                         predefinedItem(nodes, Separator), predefinedItem(nodes, Cut),
                         predefinedItem(nodes, Copy), predefinedItem(nodes, Paste),
                         predefinedItem(nodes, SelectAll)});
    auto view = submenu(nodes, "View", {predefinedItem(nodes, Fullscreen)});
    auto menu = nodes.make(Kind::Menu);
    (void)menu->insert(0, {application, file, edit, view, window, help});
    return menu;
}

// Leaves the node unchanged; positions in the result can differ from those in children().
std::vector<MenuNode::Ptr> realisedChildren(const MenuNode& node, const OsProfile& profile) {
    std::vector<MenuNode::Ptr> out;
    auto isSeparator = [](const MenuNode::Ptr& item) {
        return item->kind() == Kind::Predefined && item->predefined() == PredefinedItem::Separator;
    };
    for (const MenuNode::Ptr& child : node.children()) {
        // Must precede the separator test: in item, separator, unsupported, separator, item, the
        // two separators become neighbours and only one is kept.
        if (child->kind() == Kind::Predefined && !realisation(child->predefined(), profile)) {
            continue; // no meaning on this system
        }
        if (isSeparator(child) && (out.empty() || isSeparator(out.back()))) {
            continue;
        }
        out.push_back(child);
    }
    // Doubled separators were never added, so at most one can trail and a single pop is enough.
    if (!out.empty() && isSeparator(out.back())) {
        out.pop_back();
    }
    return out;
}

} // namespace dovrel::menu
