// Thread: UI. The decisions a web view asks the core for while it shows a page: one member per
// request of the engine (navigation, new window, script dialog, file chooser, print, permission,
// download, the offline page's retries, the end of the content process). The core answers them
// (app/WebViewPolicies); each backend asks from one file of its own (on GTK,
// platform/gtk/GtkWebViewPolicies.cpp), which only translates, so no decision is made inside a
// toolkit callback.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace dovrel {

// The engine's three answers to a navigation action or response.
enum class NavigationDecision { Cancel, Allow, Download };

// Why a web view's content process ended.
// How the web content process ended: it crashed, ran out of memory, was ended (by the engine or
// the program), or was ended by the backend after it stopped responding for unresponsiveBound().
enum class ContentProcessEnd { Crashed, OutOfMemory, Ended, Unresponsive };

// What the web view does then: load the start page again, or show an error page (at the start
// page's address, so that its Reload button loads the start page), or nothing, since the program
// is starting again.
struct AfterProcessEnd {
    enum class Action { Reload, ShowErrorPage, ProgramRestarts };
    Action action = Action::Reload;
    std::string startUrl;
    std::string errorPage; // HTML, for ShowErrorPage
};

// A press or release of the mouse's back or forward button over the page.
struct ExtraButtonEvent {
    bool down = true;
    int button = 3;       // the page's button number: 3 back, 4 forward
    unsigned buttons = 0; // the page's mask of the buttons held after the event
    int clickCount = 1;   // the event's detail
    double x = 0, y = 0;  // logical pixels from the web view's top left
    bool ctrlKey = false, metaKey = false, shiftKey = false, altKey = false;
};

// Why a main-frame load failed.
enum class LoadFailure {
    Network,   // no network, no such host, connection refused or timed out
    Tls,       // the server's certificate was refused
    Cancelled, // another load or a download took its place
    Stalled,   // no progress within loadStallBound(): the backend stopped it
    Other,
};

// What the web view shows then: the engine's own error page, or the shell's offline page (at the
// failed address, so history keeps no page of its own) and a new try after `retryIn`.
struct AfterLoadFailure {
    enum class Action { EnginePage, OfflinePage };
    Action action = Action::EnginePage;
    std::string page; // HTML, for OfflinePage
    int retryInSeconds = 0;
};

// A page asks for a new window (a `target=_blank` link, `window.open`) showing `url`.
struct NewWindowRequest {
    std::string_view url;
};
// None opens (`window.open` gives the page no window), or the address loads in this web view.
enum class NewWindowDecision { Refuse, LoadHere };

// The page's script dialogs: `alert`, `confirm`, `prompt`, and the question before a page that
// asked is left.
enum class ScriptDialogKind { Alert, Confirm, Prompt, BeforeUnload };
// What the page gets at once, with no dialog shown: whether it is confirmed (for a confirm or
// the question before leaving), and the text a prompt returns (nothing: the page gets null).
struct ScriptDialogAnswer {
    bool confirmed = false;
    std::optional<std::string> text;
};

// A page's file input asks for files; `multiple` when the input takes several.
struct FileChooserRequest {
    bool multiple = false;
};
// A modal chooser over the window (several files only with `multiple`), answered when the user is
// done; or none, and the page gets no files.
struct FileChooserDecision {
    bool show = false;
    bool multiple = false;
};

// A page asks for what the engine guards: the camera or microphone, the screen, or anything else
// (a location, device details, the engine's own notifications).
enum class PermissionKind { CameraOrMicrophone, Screen, Other };
struct PermissionRequest {
    PermissionKind kind = PermissionKind::Other;
    std::string_view committedUrl; // the document the main frame shows (the request names none)
};

// A navigation action of the main frame or a subframe, as the engine reports it (it names no
// frame).
struct NavigationRequest {
    std::string_view url;
    bool engineMarksDownload = false; // the engine already treats it as a download
    bool userGesture = false;         // the user's click or key started it (in any frame)
    bool redirect = false;            // a server's redirect of the navigation before it
    std::string_view committedUrl;    // the document the main frame shows
};

// A response to a navigation, before the engine shows or downloads it.
struct NavigationResponse {
    std::string_view url;
    bool canShow = true;                // the engine can show its MIME type
    bool mainFrameMainResource = false; // the main frame's own document, not a subframe's
    std::string_view committedUrl;      // the document the main frame shows
};

class WebViewPolicy {
public:
    virtual ~WebViewPolicy() = default;
    virtual NavigationDecision navigation(const NavigationRequest& request) = 0;
    virtual NavigationDecision response(const NavigationResponse& response) = 0;
    virtual NewWindowDecision newWindow(const NewWindowRequest& request) = 0;
    virtual ScriptDialogAnswer scriptDialog(ScriptDialogKind kind) = 0;
    virtual FileChooserDecision fileChooser(const FileChooserRequest& request) = 0;
    // The user opened the engine's context menu, whose items may start a download, and closed
    // it (the chosen item's download starts after that).
    virtual void contextMenuShown() = 0;
    virtual void contextMenuDismissed() = 0;
    // The main frame's own document received the user's click or key press (a trusted event, as
    // the web process reports it): a download that a main-frame navigation leads to needs one.
    virtual void mainFrameGesture() = 0;
    // A document of the page (the main frame's or any frame's) asked to print: whether the
    // toolkit's print dialog opens. When it does not, nothing is printed.
    virtual bool printShowsDialog() const = 0;
    // The engine started a download of `url` (an `<a download>` link, a context menu item, or a
    // response this policy sent to the download folder): whether it is kept. One that is not is
    // cancelled before anything is written.
    virtual bool downloadMayStart(std::string_view url) = 0;

    // Creates a file for a download exclusively, never through a symbolic link (the backend's
    // filesystem call); false when the name is taken or cannot be made.
    using Reserve = std::function<bool(const std::string& path)>;
    // The path a download with the server's `suggestedName` is saved to: the first one `reserve`
    // could create. Nothing when no name could be reserved (the download is then cancelled).
    virtual std::optional<std::string> downloadPath(std::string_view suggestedName,
                                                    const Reserve& reserve) const = 0;

    // Whether the engine grants what a page asks for (the engine's request names no origin).
    virtual bool allowsPermission(const PermissionRequest& request) const = 0;

    // The engine gives pages no events for the back and forward buttons: the script that
    // dispatches the page's own "mousedown" or "mouseup" for one.
    virtual std::string extraButtonScript(const ExtraButtonEvent& event) const = 0;

    // A main-frame load of `url` failed. With the offline page the backend shows it at `url`, and
    // asks `retryDue` after `retryInSeconds` and whenever the network comes back.
    virtual AfterLoadFailure loadFailed(std::string_view url, LoadFailure why) = 0;
    // A main-frame document committed, the offline page included: whether that ends the retries
    // (the backend then drops its timer).
    virtual bool documentCommitted(std::string_view url) = 0;
    // The time for a retry has come, or the network is back: the address to load again, or
    // nothing when no retry is pending.
    virtual std::optional<std::string> retryDue() = 0;
    // How long a main-frame load may go without progress: past it the backend stops the load and
    // reports it to `loadFailed` as stalled, which is taken as a network failure (a server that
    // accepted the connection and then sent nothing more would otherwise keep the window blank
    // for ever).
    virtual std::chrono::milliseconds loadStallBound() const = 0;
    // How long the web content process may stay unresponsive (a page's script that never
    // returns): past it the backend ends the process, and reports its end as Unresponsive.
    virtual std::chrono::milliseconds unresponsiveBound() const = 0;

    // The web view's content process ended; called once per end.
    virtual AfterProcessEnd contentProcessEnded(ContentProcessEnd why) = 0;
};

} // namespace dovrel
