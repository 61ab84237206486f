// Thread: any. What the web view does with a page's navigations, downloads and the
// end of its content process: pure functions over data, and the policy that answers the web views
// with them.
#pragma once

#include "platform/WebViewPolicy.h"

#include <chrono>
#include <span>
#include <string>
#include <string_view>

namespace dovrel {

// Every navigation is allowed (the bridge then judges the new page by its own origin), except
// that what the engine marks as a download is downloaded.
NavigationDecision decideNavigation(std::string_view url, bool engineMarksDownload);
// What the engine cannot show is downloaded.
NavigationDecision decideResponse(bool canShow);

// A suggested download name reduced to a safe base name: no directory part (a server could
// suggest "../../.bashrc" or "/etc/x"), no control characters, no leading dots (which would hide
// the file), not "." or "..", at most 200 bytes of UTF-8 keeping the extension. A name with
// nothing safe left becomes "download".
std::string safeDownloadName(std::string_view suggested);
// `name` with " (n)" inserted before its first dot ("report.tar.gz" -> "report (1).tar.gz"), or
// at its end when it has none.
std::string numberedName(std::string_view name, unsigned n);

// After the web content process ended: reload the page, unless it has ended `kMaxQuickEnds`
// times within `kQuickEndWindow` (this end included), when an error page is shown instead.
enum class AfterProcessEnd { Reload, ShowErrorPage };
inline constexpr int kMaxQuickEnds = 3;
inline constexpr std::chrono::seconds kQuickEndWindow{60};
AfterProcessEnd afterProcessEnd(std::span<const std::chrono::steady_clock::time_point> ends,
                                std::chrono::steady_clock::time_point now);

// The program's answers to its web views.
class ShellWebViewPolicy final : public WebViewPolicy {
public:
    NavigationDecision navigation(std::string_view url, bool engineMarksDownload) const override {
        return decideNavigation(url, engineMarksDownload);
    }
    NavigationDecision response(bool canShow) const override { return decideResponse(canShow); }
};

} // namespace dovrel
