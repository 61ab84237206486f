// The in-memory menu system.
#include "platform/headless/HeadlessMenuSystem.h"

#include "platform/NativeWindow.h"

namespace dovrel {
namespace {

// Holds copies of menu entries as trees, one bar per window label plus a list of pop-ups, and
// finds entries by searching those trees for a node. Lookups and changes cover every bar but only
// the latest pop-up; earlier ones stay as they were last shown. Choosing an entry changes nothing
// here: it only tells the observer, and new state arrives through `update`.
const MenuEntry* findIn(const MenuEntry& entry, NodeSerial node) {
    if (entry.node == node) {
        return &entry;
    }
    for (const MenuEntry& child : entry.children) {
        if (const MenuEntry* found = findIn(child, node)) {
            return found;
        }
    }
    return nullptr;
}

// Unlike `findIn`, goes on after a match, so each place where the node appears is visited.
template <typename Visit>
void visitIn(MenuEntry& entry, NodeSerial node, Visit& visit) {
    if (entry.node == node) {
        visit(entry);
    }
    for (MenuEntry& child : entry.children) {
        visitIn(child, node, visit);
    }
}

} // namespace

Result<void> HeadlessMenuSystem::setMenuBar(NativeWindow& window,
                                            const std::optional<MenuEntry>& bar) {
    if (bar) {
        bars_[window.label()] = *bar;
    } else {
        bars_.erase(window.label());
    }
    return {};
}

Result<void> HeadlessMenuSystem::popup(const MenuEntry& menu, NativeWindow& window,
                                       std::optional<LogicalPosition> at) {
    popups_.push_back({menu, window.label(), at});
    return {};
}

const MenuEntry* HeadlessMenuSystem::menuBar(const std::string& label) const {
    auto it = bars_.find(label);
    return it == bars_.end() ? nullptr : &it->second;
}

bool HeadlessMenuSystem::shows(NodeSerial node) const {
    for (const auto& [label, bar] : bars_) {
        if (findIn(bar, node) != nullptr) {
            return true;
        }
    }
    return !popups_.empty() && findIn(popups_.back().menu, node) != nullptr;
}

template <typename Visit>
void HeadlessMenuSystem::forEachEntry(NodeSerial node, Visit visit) {
    for (auto& [label, bar] : bars_) {
        visitIn(bar, node, visit);
    }
    if (!popups_.empty()) {
        visitIn(popups_.back().menu, node, visit);
    }
}

void HeadlessMenuSystem::update(const MenuEntry& entry) {
    forEachEntry(entry.node, [&entry](MenuEntry& shown) {
        // The assignment below overwrites the whole entry, so the shown children are set aside and
        // put back; only `replaceChildren` changes them.
        std::vector<MenuEntry> children = std::move(shown.children);
        shown = entry;
        shown.children = std::move(children);
    });
}

void HeadlessMenuSystem::replaceChildren(NodeSerial node, const std::vector<MenuEntry>& children) {
    forEachEntry(node, [&children](MenuEntry& shown) { shown.children = children; });
}

void HeadlessMenuSystem::activate(NodeSerial node) {
    // Stays false for an entry that isn't a check, or a node that isn't shown; the observer is
    // told either way. A check entry stored as true reports false, and stays true here until
    // updated.
    bool checked = false;
    forEachEntry(node, [&checked](MenuEntry& shown) {
        if (shown.kind == MenuEntry::Kind::Check) {
            checked = !shown.checked;
        }
    });
    if (observer_ != nullptr) {
        observer_->onMenuEntryActivated(node, checked);
    }
}

} // namespace dovrel
