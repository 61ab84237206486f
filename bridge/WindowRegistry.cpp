// The label table of windows and web views.
#include "bridge/WindowRegistry.h"

namespace dovrel {

std::uint64_t WindowRegistry::add(const std::string& label, AppWindow native) {
    auto entry = std::make_unique<Entry>();
    entry->native = std::move(native);
    // Incrementing before use makes the first number 1, which leaves 0 free to mean "no such web
    // view". The counter never goes back: a label added as 1, removed and added again gets 2.
    entry->instance = ++instances_;
    // The number is copied out first because the move on the next line leaves `entry` null.
    const std::uint64_t instance = entry->instance;
    entries_[label] = std::move(entry);
    return instance;
}

std::unique_ptr<WindowRegistry::Entry> WindowRegistry::remove(const std::string& label) {
    auto it = entries_.find(label);
    if (it == entries_.end()) {
        return nullptr;
    }
    // Ownership leaves the map before the erase; erasing first would destroy the window and web
    // view the caller is to receive.
    std::unique_ptr<Entry> entry = std::move(it->second);
    entries_.erase(it);
    return entry;
}

// The pointer is borrowed. Each Entry has its own heap allocation, so it stays valid while other
// labels come and go, until its own label is removed.
WindowRegistry::Entry* WindowRegistry::find(const std::string& label) {
    auto it = entries_.find(label);
    return it == entries_.end() ? nullptr : it->second.get();
}

const WindowRegistry::Entry* WindowRegistry::find(const std::string& label) const {
    auto it = entries_.find(label);
    return it == entries_.end() ? nullptr : it->second.get();
}

NativeWindow* WindowRegistry::window(const std::string& label) const {
    const Entry* entry = find(label);
    return entry == nullptr ? nullptr : entry->native.window.get();
}

NativeWebView* WindowRegistry::webview(const std::string& label) const {
    const Entry* entry = find(label);
    return entry == nullptr ? nullptr : entry->native.webview.get();
}

ResourceStore* WindowRegistry::windowResources(const std::string& label) {
    Entry* entry = find(label);
    return entry == nullptr ? nullptr : &entry->windowResources;
}

ResourceStore* WindowRegistry::webviewResources(const std::string& label) {
    Entry* entry = find(label);
    return entry == nullptr ? nullptr : &entry->webviewResources;
}

std::uint64_t WindowRegistry::instanceOf(const NativeWebView& view) const {
    const Entry* entry = find(view.label());
    // Comparing addresses, not just labels, gives 0 for a view whose label now belongs to another
    // view.
    return entry != nullptr && entry->native.webview.get() == &view ? entry->instance : 0;
}

PageAddress WindowRegistry::currentPage(const std::string& label) const {
    const Entry* entry = find(label);
    if (entry == nullptr || !entry->native.webview) {
        return PageAddress{label, 0, 0};
    }
    return PageAddress{label, entry->instance, entry->native.webview->document()};
}

NativeWebView* WindowRegistry::showing(const PageAddress& page) const {
    const Entry* entry = find(page.webview);
    // The instance check rejects a re-created web view, the document check below one that has
    // moved on. For a page with instance 1 and document 4, a view now at instance 2, or at
    // instance 1 with document 5, gives null.
    if (entry == nullptr || entry->instance != page.instance) {
        return nullptr;
    }
    NativeWebView* view = entry->native.webview.get();
    return view != nullptr && view->document() == page.document ? view : nullptr;
}

std::vector<std::string> WindowRegistry::labels() const {
    std::vector<std::string> labels;
    // The map yields labels in sorted order, not order of creation. They are copied, so a caller
    // may remove windows while walking the result.
    for (const auto& [label, entry] : entries_) {
        labels.push_back(label);
    }
    return labels;
}

void WindowRegistry::clearResources() {
    for (auto& [label, entry] : entries_) {
        entry->windowResources.clear();
        entry->webviewResources.clear();
    }
}

} // namespace dovrel
