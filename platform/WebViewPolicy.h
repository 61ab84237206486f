// Thread: UI. The decisions a web view asks the core for while it shows a page. The core answers
// them from pure functions over data (app/WebViewPolicies); each backend asks from one file of its
// own (on GTK, platform/gtk/GtkWebViewPolicies.cpp), so no decision is made inside a toolkit
// callback.
#pragma once

#include <string>
#include <string_view>

namespace dovrel {

// The engine's three answers to a navigation action or response.
enum class NavigationDecision { Cancel, Allow, Download };

class WebViewPolicy {
public:
    virtual ~WebViewPolicy() = default;
    // A navigation of the main frame or a subframe to `url`; `engineMarksDownload` when the
    // engine already treats it as a download.
    virtual NavigationDecision navigation(std::string_view url, bool engineMarksDownload) const = 0;
    // A response the engine `canShow` (its MIME type), or not.
    virtual NavigationDecision response(bool canShow) const = 0;
};

} // namespace dovrel
