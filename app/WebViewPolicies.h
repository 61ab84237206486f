// What the web view does with what a page asks of the engine: the navigation rules and the
// policy that answers the web views (Thread: UI), with the pure functions of its downloads
// (app/WebViewDownloads.h) and its recovery (app/WebViewRecovery.h).
#pragma once

#include "app/DownloadJudge.h"
#include "app/WebViewDownloads.h"
#include "app/WebViewRecovery.h"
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

// The page script that dispatches a bubbling, cancelable, composed "mousedown" or "mouseup" with
// the event's fields at the element under the pointer (numbers and booleans only).
std::string extraButtonScript(const ExtraButtonEvent& event);

// Thread: UI. The program's answers to its web views.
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
        // How long a load may go without progress (kLoadStallBound; a test's context shortens it).
        std::chrono::milliseconds loadStallBound = kLoadStallBound;
        // How long the content process may stay unresponsive (kUnresponsiveBound).
        std::chrono::milliseconds unresponsiveBound = kUnresponsiveBound;
    };
    explicit ShellWebViewPolicy(Setup setup) : s_(std::move(setup)) {}

    // Navigations are allowed; what is saved into the download folder is judged by what started
    // it (app/DownloadJudge.h), and a refusal is reported.
    NavigationDecision navigation(const NavigationRequest& request) override;
    NavigationDecision response(const NavigationResponse& response) override;
    // No window opens: the program's windows come from its settings.
    NewWindowDecision newWindow(const NewWindowRequest&) override {
        return NewWindowDecision::Refuse;
    }
    // No dialog shows: alert returns, confirm gives false, prompt gives null, and a page that asks
    // before it is left is left without asking.
    ScriptDialogAnswer scriptDialog(ScriptDialogKind kind) override {
        return {.confirmed = kind == ScriptDialogKind::BeforeUnload, .text = std::nullopt};
    }
    // A modal chooser, several files only for an input that takes them.
    FileChooserDecision fileChooser(const FileChooserRequest& request) override {
        return {.show = true, .multiple = request.multiple};
    }
    void contextMenuShown() override { downloads_.contextMenuShown(); }
    void mainFrameGesture() override {
        downloads_.mainFrameGesture(std::chrono::steady_clock::now());
    }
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
    // navigated to does not. The screen is never shared (nothing of the product needs it), and
    // every other request is refused: locations and device details are nothing the product's
    // page needs and no other site may get, and notifications go through the shell's own API.
    bool allowsPermission(const PermissionRequest& request) const override {
        return request.kind == PermissionKind::CameraOrMicrophone && trusted(request.committedUrl);
    }
    std::string extraButtonScript(const ExtraButtonEvent& event) const override {
        return dovrel::extraButtonScript(event);
    }
    // The product's own pages get the offline page when the network fails them; other sites,
    // certificate errors and other failures keep the engine's page (a refused certificate is
    // never retried by itself).
    AfterLoadFailure loadFailed(std::string_view url, LoadFailure why) override;
    // The offline pages it asked for commit like any other page: they are counted, and any other
    // commit ends the retries.
    bool documentCommitted(std::string_view url) override;
    std::chrono::milliseconds loadStallBound() const override { return s_.loadStallBound; }
    std::chrono::milliseconds unresponsiveBound() const override { return s_.unresponsiveBound; }
    std::optional<std::string> retryDue() override;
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
    std::string retryUrl_;        // the address to try again; empty while nothing is retried
    int offlinePagesLoading_ = 0; // offline pages asked for and not yet committed
    bool pageShown_ = false;      // a page of the web view has committed
    int endsBeforeFirstPage_ = 0; // content process ends before that
};

} // namespace dovrel
