// Thread: any. What the web view does with a page's navigations, downloads and the
// end of its content process: pure functions over data, and the policy that answers the web views
// with them.
#pragma once

#include "app/DownloadJudge.h"
#include "base/Error.h"
#include "base/ThrottledLine.h"
#include "platform/WebViewPolicy.h"

#include <chrono>
#include <deque>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace dovrel {

// Every navigation is allowed (the bridge then judges the new page by its own origin), except
// that what the engine marks as a download is downloaded.
NavigationDecision decideNavigation(std::string_view url, bool engineMarksDownload);
// What the engine cannot show is downloaded.
NavigationDecision decideResponse(bool canShow);

// Reported when a download is refused (at most once a second).
inline constexpr std::string_view kRefusedDownloadLine =
    "dovrel: refused a download that neither the product's page nor the user's click started";

// A suggested download name reduced to a safe base name: no directory part (a server could
// suggest "../../.bashrc" or "/etc/x"), no control characters, no leading dots (which would hide
// the file), not "." or "..", at most 200 bytes of UTF-8 keeping the extension. A name with
// nothing safe left becomes "download".
std::string safeDownloadName(std::string_view suggested);
// `name` with " (n)" inserted before its first dot ("report.tar.gz" -> "report (1).tar.gz"), or
// at its end when it has none.
std::string numberedName(std::string_view name, unsigned n);

// The first of `name`, `name (1)`, `name (2)`… (numbered before the first dot) in `folder` that
// `reserve` creates, after reducing the server's name to a safe one; nothing after
// kMaxDownloadNumber tries.
inline constexpr unsigned kMaxDownloadNumber = 9999;
std::optional<std::string> chooseDownloadPath(std::string_view folder, std::string_view suggested,
                                              const WebViewPolicy::Reserve& reserve);

// After the web content process ended: reload the start page, at most `kMaxQuickReloads` times
// within `kQuickEndWindow`; an end past that (a page that crashes the engine as it loads) shows
// an error page with a Reload button instead of reloading for ever.
inline constexpr int kMaxQuickReloads = 3;
inline constexpr std::chrono::seconds kQuickEndWindow{60};
AfterProcessEnd::Action afterProcessEnd(std::span<const std::chrono::steady_clock::time_point> ends,
                                        std::chrono::steady_clock::time_point now);
// Seconds before the next try after `failures` failed loads in a row: 2, 4, 8, … up to 60.
inline constexpr int kMaxRetrySeconds = 60;
int retryDelaySeconds(int failures);
// The offline page: the application's name, what happened in plain words, and a Retry button
// that loads `url` again.
std::string offlinePage(std::string_view appName, std::string_view url);

// The page script that dispatches a bubbling, cancelable, composed "mousedown" or "mouseup" with
// the event's fields at the element under the pointer (numbers and booleans only).
std::string extraButtonScript(const ExtraButtonEvent& event);

// The error page: the application's name, what happened, and a Reload button that loads
// `startUrl`.
std::string processErrorPage(std::string_view appName, std::string_view startUrl);

// The program's answers to its web views.
class ShellWebViewPolicy final : public WebViewPolicy {
public:
    // Downloads go into `downloadFolder` (the user's download directory).
    // What recovering from a content process's end reports: one line each time.
    using Log = std::function<void(std::string_view line)>;

    struct Setup {
        std::string downloadFolder; // the user's download directory
        std::string startUrl;       // loaded again after a content process ends
        std::string appName;
        Log log;
        // Whether the access rules trust the page at this URL (camera and microphone).
        std::function<bool(std::string_view url)> trustedPage;
        // Starts the program again in safe graphics mode (app/SafeGraphics.h); given only when
        // that can change anything. The real one returns only when the program could not start
        // again.
        std::function<Result<void>()> restartInSafeGraphics = nullptr;
    };
    explicit ShellWebViewPolicy(Setup setup) : s_(std::move(setup)) {}

    // Navigations are allowed; what is saved into the download folder is judged by what started
    // it (app/DownloadJudge.h), and a refusal is reported.
    NavigationDecision navigation(const NavigationRequest& request) override;
    NavigationDecision response(const NavigationResponse& response) override;
    void contextMenuShown() override { downloads_.contextMenuShown(); }
    void contextMenuDismissed() override {
        downloads_.contextMenuDismissed(std::chrono::steady_clock::now());
    }
    // Nothing is printed and no dialog opens: the window offers no printing.
    bool printShowsDialog() const override { return false; }
    bool downloadMayStart(std::string_view url) override;
    std::optional<std::string> downloadPath(std::string_view suggestedName,
                                            const Reserve& reserve) const override {
        return chooseDownloadPath(s_.downloadFolder, suggestedName, reserve);
    }
    // Only a page the access rules trust gets the camera and microphone: a site the page
    // navigated to does not.
    bool allowsMediaCapture(std::string_view committedUrl) const override {
        return trusted(committedUrl);
    }
    std::string extraButtonScript(const ExtraButtonEvent& event) const override {
        return dovrel::extraButtonScript(event);
    }
    // The product's own pages get the offline page when the network fails them; other sites,
    // certificate errors and other failures keep the engine's page (a refused certificate is
    // never retried by itself).
    AfterLoadFailure loadFailed(std::string_view url, LoadFailure why) override;
    void pageCommitted(std::string_view) override {
        failures_ = 0;
        pageShown_ = true;
    }
    // The end of the content process: before the first page has shown, the second end starts
    // the program again in safe graphics mode when it can; otherwise, and when that fails, the
    // start page is reloaded, or shown as an error page once it keeps ending.
    AfterProcessEnd contentProcessEnded(ContentProcessEnd why) override;

    // Writes what the throttled report of refused downloads still holds: the program is ending.
    void flushReports();

private:
    bool trusted(std::string_view url) const { return s_.trustedPage && s_.trustedPage(url); }
    void refusedDownload();

    Setup s_;
    DownloadJudge downloads_;
    ThrottledLine refusals_;
    std::deque<std::chrono::steady_clock::time_point> ends_; // the latest few
    int reloads_ = 0;
    int failures_ = 0;            // failed loads in a row
    bool pageShown_ = false;      // a page of the web view has committed
    int endsBeforeFirstPage_ = 0; // content process ends before that
};

} // namespace dovrel
