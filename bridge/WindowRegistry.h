// Thread: UI. The windows and web views that exist, by label: each with the number of its web
// view's instance (so an address of a web view that has gone never matches a new one of the same
// label) and the resource stores of the window and the web view. Workers reach it only through
// the UI hand-off (`onUiThread`).
#pragma once

#include "bridge/PageAddress.h"
#include "bridge/ResourceStore.h"
#include "platform/NativeWebView.h"
#include "platform/NativeWindow.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dovrel {

// A native window and the web view inside it.
struct AppWindow {
    std::unique_ptr<NativeWindow> window;
    std::unique_ptr<NativeWebView> webview;
};

class WindowRegistry {
public:
    struct Entry {
        AppWindow native;
        std::uint64_t instance = 0;
        ResourceStore windowResources;
        ResourceStore webviewResources;
    };

    // Registers `native` under `label` (replacing nothing: the label must be free) and returns
    // its web view's instance number, counted from 1.
    std::uint64_t add(const std::string& label, AppWindow native);
    // Takes the entry out; the caller decides when its native objects go.
    std::unique_ptr<Entry> remove(const std::string& label);

    Entry* find(const std::string& label);
    const Entry* find(const std::string& label) const;
    NativeWindow* window(const std::string& label) const;
    NativeWebView* webview(const std::string& label) const;
    ResourceStore* windowResources(const std::string& label);
    ResourceStore* webviewResources(const std::string& label);

    // The instance number of `view` while it is the registered web view of its label, else 0.
    std::uint64_t instanceOf(const NativeWebView& view) const;
    // The document the web view `label` shows now (instance 0 when there is no such web view).
    PageAddress currentPage(const std::string& label) const;
    // The web view that still shows `page`, else null.
    NativeWebView* showing(const PageAddress& page) const;

    std::vector<std::string> labels() const;
    bool empty() const { return entries_.empty(); }
    // Closes every resource the windows and web views hold (exit processing).
    void clearResources();

private:
    std::map<std::string, std::unique_ptr<Entry>> entries_;
    std::uint64_t instances_ = 0;
};

} // namespace dovrel
