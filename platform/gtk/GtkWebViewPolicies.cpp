// The engine's policy questions, answered from the core's web-view policy.
#include "platform/gtk/GtkWebViewPolicies.h"

#include "platform/gtk/GtkNativeWebView.h"
#include "platform/gtk/GtkSupport.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>
#include <webkit2/webkit2.h>

namespace dovrel {
namespace {

void apply(WebKitPolicyDecision* decision, NavigationDecision answer) {
    switch (answer) {
    case NavigationDecision::Allow:
        webkit_policy_decision_use(decision);
        break;
    case NavigationDecision::Download:
        webkit_policy_decision_download(decision);
        break;
    case NavigationDecision::Cancel:
        webkit_policy_decision_ignore(decision);
        break;
    }
}

// The document the main frame shows: the one that starts what the engine now asks about (the
// view's URI already names a page still loading).
std::string committedUrl(WebKitWebView* view) {
    const GtkNativeWebView* shown = GtkNativeWebView::fromView(view);
    return shown != nullptr ? shown->url() : std::string();
}

gboolean onDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                        WebKitPolicyDecisionType type, WebViewPolicy* policy) {
    gtk::requireUiThread();
    const std::string committed = committedUrl(view);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        const char* uri =
            webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
        apply(decision,
              policy->response(
                  {.url = uri != nullptr ? uri : "",
                   .canShow = webkit_response_policy_decision_is_mime_type_supported(response) != 0,
                   .mainFrameMainResource =
                       webkit_response_policy_decision_is_main_frame_main_resource(response) != 0,
                   .committedUrl = committed}));
        return TRUE;
    }
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
        WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // WebKitGTK's navigation actions do not say whether the engine would download: the
    // response decision sees that.
    apply(decision,
          policy->navigation({.url = uri != nullptr ? uri : "",
                              .engineMarksDownload = false,
                              .userGesture = webkit_navigation_action_is_user_gesture(action) != 0,
                              .redirect = webkit_navigation_action_is_redirect(action) != 0,
                              .committedUrl = committed}));
    return TRUE;
}

// The engine's context menu stays as it is; its Download items start downloads that no
// navigation led to, which the policy keeps only after the user opened the menu, and for a moment
// after it closed.
gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                       WebViewPolicy* policy) {
    gtk::requireUiThread();
    policy->contextMenuShown();
    return FALSE;
}

void onContextMenuDismissed(WebKitWebView*, WebViewPolicy* policy) {
    gtk::requireUiThread();
    policy->contextMenuDismissed();
}

// A document's window.print(): the policy decides whether the toolkit's print dialog opens.
gboolean onPrint(WebKitWebView*, WebKitPrintOperation*, WebViewPolicy* policy) {
    gtk::requireUiThread();
    return policy->printShowsDialog() ? FALSE : TRUE; // TRUE: handled, nothing printed
}

// A page asks for a new window (target=_blank, window.open). Returning no view gives the page no
// window.
GtkWidget* onCreate(WebKitWebView* view, WebKitNavigationAction* action, WebViewPolicy* policy) {
    gtk::requireUiThread();
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    const std::string url = uri != nullptr ? uri : "";
    if (policy->newWindow({.url = url}) == NewWindowDecision::LoadHere) {
        webkit_web_view_load_uri(view, url.c_str());
    }
    return nullptr;
}

// The page's dialogs are answered at once, as the policy says, and the engine shows none.
gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, WebViewPolicy* policy) {
    gtk::requireUiThread();
    const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
    const ScriptDialogKind kind = type == WEBKIT_SCRIPT_DIALOG_CONFIRM  ? ScriptDialogKind::Confirm
                                  : type == WEBKIT_SCRIPT_DIALOG_PROMPT ? ScriptDialogKind::Prompt
                                  : type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM
                                      ? ScriptDialogKind::BeforeUnload
                                      : ScriptDialogKind::Alert;
    const ScriptDialogAnswer answer = policy->scriptDialog(kind);
    switch (kind) {
    case ScriptDialogKind::Confirm:
    case ScriptDialogKind::BeforeUnload:
        webkit_script_dialog_confirm_set_confirmed(dialog, answer.confirmed ? TRUE : FALSE);
        break;
    case ScriptDialogKind::Prompt:
        if (answer.text) { // without a text set the page gets null
            webkit_script_dialog_prompt_set_text(dialog, answer.text->c_str());
        }
        break;
    case ScriptDialogKind::Alert:
        break;
    }
    return TRUE; // answered: the engine shows no dialog of its own
}

constexpr const char* kPolicyKey = "dovrel-policy";
constexpr const char* kDownloadPathKey = "dovrel-download-path";

// Creates `path` exclusively: an existing file, a symbolic link (even a dangling one) or a name
// that cannot be made refuses it. The engine then writes the download over this empty file.
bool reserveFile(const std::string& path) {
    const gtk::OwnedString folder(g_path_get_dirname(path.c_str()));
    if (g_mkdir_with_parents(folder.get(), 0755) != 0) {
        return false;
    }
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    close(fd);
    return true;
}

gboolean onDecideDestination(WebKitDownload* download, const char* suggested,
                             WebViewPolicy* policy) {
    gtk::requireUiThread();
    const auto path = policy->downloadPath(suggested != nullptr ? suggested : "", reserveFile);
    if (!path) {
        webkit_download_cancel(download);
        return TRUE;
    }
    g_object_set_data_full(G_OBJECT(download), kDownloadPathKey, g_strdup(path->c_str()), g_free);
    webkit_download_set_allow_overwrite(download, TRUE); // over the reservation only
    webkit_download_set_destination(download, path->c_str());
    return TRUE;
}

// A failed or cancelled download leaves nothing under its name: neither the reservation nor a
// partial file.
void onDownloadFailed(WebKitDownload* download, GError*, gpointer) {
    gtk::requireUiThread();
    if (const auto* path =
            static_cast<const char*>(g_object_get_data(G_OBJECT(download), kDownloadPathKey))) {
        unlink(path);
    }
}

// Downloads start on the web context, which every web view shares: this view's only.
void onDownloadStarted(WebKitWebContext*, WebKitDownload* download, WebKitWebView* view) {
    gtk::requireUiThread();
    if (webkit_download_get_web_view(download) != view) {
        return;
    }
    auto* policy = static_cast<WebViewPolicy*>(g_object_get_data(G_OBJECT(view), kPolicyKey));
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    if (!policy->downloadMayStart(uri != nullptr ? uri : "")) {
        webkit_download_cancel(download);
        return;
    }
    g_signal_connect(download, "decide-destination", G_CALLBACK(onDecideDestination), policy);
    g_signal_connect(download, "failed", G_CALLBACK(onDownloadFailed), nullptr);
}

// The policy decides by the document the main frame has committed (the request names no origin,
// and the view's URI already names a page still loading); frames of another origin get the camera
// only where the page's permissions policy delegates it (`allow=`), which the engine enforces.
gboolean onPermissionRequest(WebKitWebView* view, WebKitPermissionRequest* request,
                             WebViewPolicy* policy) {
    gtk::requireUiThread();
    const bool media = WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request);
    const PermissionKind kind = !media ? PermissionKind::Other
                                : webkit_user_media_permission_is_for_display_device(
                                      WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request))
                                    ? PermissionKind::Screen
                                    : PermissionKind::CameraOrMicrophone;
    const std::string committed = committedUrl(view);
    if (policy->allowsPermission({.kind = kind, .committedUrl = committed})) {
        webkit_permission_request_allow(request);
    } else {
        webkit_permission_request_deny(request);
    }
    return TRUE;
}

// The mouse's back and forward buttons (X buttons 8 and 9): the engine gives pages no events for
// them, so the page gets its own "mousedown" and "mouseup" with `button` 3 or 4, and the engine
// does not see them at all (nothing else acts on them: no navigation, no other click). Other
// buttons take the engine's ordinary way.
struct ExtraButtons {
    unsigned held = 0; // the page's mask bits of the back and forward buttons held
    guint lastButton = 0;
    guint32 lastPress = 0;
    int clicks = 0;
};

gboolean onButton(GtkWidget* widget, GdkEventButton* event, WebViewPolicy* policy) {
    gtk::requireUiThread();
    if (event->button != 8 && event->button != 9) {
        return FALSE;
    }
    if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) {
        return TRUE; // GTK's double and triple presses repeat a press already counted
    }
    auto* state = static_cast<ExtraButtons*>(g_object_get_data(G_OBJECT(widget), "dovrel-buttons"));
    const bool down = event->type == GDK_BUTTON_PRESS;
    const unsigned bit = event->button == 8 ? 8 : 16;
    if (down) {
        gint doubleClick = 400;
        g_object_get(gtk_widget_get_settings(widget), "gtk-double-click-time", &doubleClick,
                     nullptr);
        const bool again = state->lastButton == event->button &&
                           event->time - state->lastPress <= guint32(doubleClick);
        state->clicks = again ? state->clicks + 1 : 1;
        state->lastButton = event->button;
        state->lastPress = event->time;
        state->held |= bit;
    } else {
        state->held &= ~bit;
    }
    unsigned buttons = state->held;
    buttons |= (event->state & GDK_BUTTON1_MASK) != 0 ? 1 : 0;
    buttons |= (event->state & GDK_BUTTON3_MASK) != 0 ? 2 : 0;
    buttons |= (event->state & GDK_BUTTON2_MASK) != 0 ? 4 : 0;
    const ExtraButtonEvent page{.down = down,
                                .button = event->button == 8 ? 3 : 4,
                                .buttons = buttons,
                                .clickCount = std::max(state->clicks, 1),
                                .x = event->x,
                                .y = event->y,
                                .ctrlKey = (event->state & GDK_CONTROL_MASK) != 0,
                                .metaKey = (event->state & GDK_META_MASK) != 0,
                                .shiftKey = (event->state & GDK_SHIFT_MASK) != 0,
                                .altKey = (event->state & GDK_MOD1_MASK) != 0};
    const std::string script = policy->extraButtonScript(page);
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(widget), script.data(),
                                        gssize(script.size()), nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
    return TRUE;
}

// The page's file input: a modal chooser over the window when the policy says so, answered when
// the user is done (the main loop keeps running meanwhile). The engine's request does not say
// whether the input asks for a directory, so files are offered.
void onFileChooserResponse(GtkDialog* dialog, int response, gpointer) {
    gtk::requireUiThread();
    auto* request = static_cast<WebKitFileChooserRequest*>(
        g_object_get_data(G_OBJECT(dialog), "dovrel-file-request"));
    if (response == GTK_RESPONSE_ACCEPT) {
        GSList* chosen = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
        std::vector<const char*> files;
        for (GSList* it = chosen; it != nullptr; it = it->next) {
            files.push_back(static_cast<const char*>(it->data));
        }
        files.push_back(nullptr);
        webkit_file_chooser_request_select_files(request, files.data());
        g_slist_free_full(chosen, g_free);
    } else {
        webkit_file_chooser_request_cancel(request); // the page gets nothing
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

gboolean onRunFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request,
                          WebViewPolicy* policy) {
    gtk::requireUiThread();
    const FileChooserDecision decision = policy->fileChooser(
        {.multiple = webkit_file_chooser_request_get_select_multiple(request) != 0});
    if (!decision.show) {
        webkit_file_chooser_request_cancel(request);
        return TRUE;
    }
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWidget* dialog = gtk_file_chooser_dialog_new(
        "Open", GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr,
        GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel", GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT,
        nullptr);
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog),
                                         decision.multiple ? TRUE : FALSE);
    g_object_set_data_full(G_OBJECT(dialog), "dovrel-file-request", g_object_ref(request),
                           g_object_unref);
    g_signal_connect(dialog, "response", G_CALLBACK(onFileChooserResponse), nullptr);
    gtk_widget_show(dialog);
    return TRUE;
}

// The offline page's retries: the policy keeps what is retried; the view keeps the one timer of
// the next try and listens for the network's return. And the bound on a load's progress: armed
// when a main-frame load starts and again whenever its progress moves, dropped when it finishes
// or fails; when it runs out the load is stopped and failed as a network failure.
struct Retrying {
    WebKitWebView* view = nullptr;
    WebViewPolicy* policy = nullptr;
    guint timer = 0; // the next try
    gulong networkWatch = 0;
    guint stallTimer = 0;  // the load's bound, while one is in progress
    bool stopping = false; // the load is being stopped for its stall: its own failure is not told

    void cancelTimer() {
        if (timer != 0) {
            g_source_remove(timer);
            timer = 0;
        }
    }
    void retryNow() {
        cancelTimer();
        if (const std::optional<std::string> url = policy->retryDue()) {
            webkit_web_view_load_uri(view, url->c_str());
        }
    }
    void cancelStallBound() {
        if (stallTimer != 0) {
            g_source_remove(stallTimer);
            stallTimer = 0;
        }
    }
    void armStallBound();
    ~Retrying() {
        cancelTimer();
        cancelStallBound();
        if (networkWatch != 0) {
            g_signal_handler_disconnect(g_network_monitor_get_default(), networkWatch);
        }
    }
};

LoadFailure failureOf(const GError* error) {
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
        error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR) {
        return LoadFailure::Cancelled;
    }
    if (error->domain == G_TLS_ERROR) {
        return LoadFailure::Tls;
    }
    if (error->domain == WEBKIT_NETWORK_ERROR || error->domain == G_IO_ERROR ||
        error->domain == G_RESOLVER_ERROR) {
        return LoadFailure::Network;
    }
    return LoadFailure::Other;
}

// The load of `uri` failed as `why`: the offline page and its retry, or the engine's own page.
gboolean takeFailure(Retrying* retrying, const char* uri, LoadFailure why) {
    const AfterLoadFailure after = retrying->policy->loadFailed(uri != nullptr ? uri : "", why);
    if (after.action != AfterLoadFailure::Action::OfflinePage) {
        return FALSE; // the engine's own error page
    }
    retrying->cancelTimer();
    retrying->timer = g_timeout_add_seconds(
        guint(after.retryInSeconds),
        +[](gpointer data) {
            auto* self = static_cast<Retrying*>(data);
            self->timer = 0;
            self->retryNow();
            return G_SOURCE_REMOVE;
        },
        retrying);
    webkit_web_view_load_alternate_html(retrying->view, after.page.c_str(), uri, nullptr);
    return TRUE;
}

gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, const char* uri, GError* error,
                      Retrying* retrying) {
    gtk::requireUiThread();
    retrying->cancelStallBound();
    if (retrying->stopping) {
        return TRUE; // the stalled load's own cancellation: its failure is told as a network one
    }
    return takeFailure(retrying, uri, failureOf(error));
}

void Retrying::armStallBound() {
    cancelStallBound();
    const auto bound = policy->loadStallBound();
    stallTimer = g_timeout_add_full(
        G_PRIORITY_DEFAULT, guint(std::max<std::chrono::milliseconds::rep>(bound.count(), 1)),
        +[](gpointer data) {
            auto* self = static_cast<Retrying*>(data);
            self->stallTimer = 0;
            const char* loading = webkit_web_view_get_uri(self->view);
            const std::string uri = loading != nullptr ? loading : "";
            self->stopping = true;
            webkit_web_view_stop_loading(self->view);
            self->stopping = false;
            takeFailure(self, uri.c_str(), LoadFailure::Stalled);
            return G_SOURCE_REMOVE;
        },
        this, nullptr);
}

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, Retrying* retrying) {
    if (event == WEBKIT_LOAD_STARTED) {
        retrying->armStallBound();
        return;
    }
    if (event == WEBKIT_LOAD_FINISHED) {
        retrying->cancelStallBound();
        return;
    }
    if (event != WEBKIT_LOAD_COMMITTED) {
        return;
    }
    const char* uri = webkit_web_view_get_uri(view);
    if (retrying->policy->documentCommitted(uri != nullptr ? uri : "")) {
        retrying->cancelTimer();
    }
}

// The load's progress moved: its bound starts again.
void onLoadProgress(WebKitWebView* view, GParamSpec*, Retrying* retrying) {
    if (retrying->stallTimer != 0 && webkit_web_view_is_loading(view)) {
        retrying->armStallBound();
    }
}

void onNetworkChanged(GNetworkMonitor*, gboolean available, Retrying* retrying) {
    if (available) {
        retrying->retryNow();
    }
}

// The content process's watch: when it stops responding, a timer of unresponsiveBound(); when it
// runs out the process is ended, and its end is told as Unresponsive. A view being taken down
// ends its process with nothing told.
struct ProcessWatch {
    WebKitWebView* view = nullptr;
    WebViewPolicy* policy = nullptr;
    guint hangTimer = 0;
    bool endingHung = false;
    bool closing = false;

    void cancelHangTimer() {
        if (hangTimer != 0) {
            g_source_remove(hangTimer);
            hangTimer = 0;
        }
    }
    ~ProcessWatch() { cancelHangTimer(); }
};

constexpr const char* kProcessWatchKey = "dovrel-process-watch";

void onResponsiveChanged(WebKitWebView* view, GParamSpec*, ProcessWatch* watch) {
    if (webkit_web_view_get_is_web_process_responsive(view)) {
        watch->cancelHangTimer();
        return;
    }
    if (watch->hangTimer != 0) {
        return;
    }
    watch->hangTimer = g_timeout_add_full(
        G_PRIORITY_DEFAULT,
        guint(std::max<std::chrono::milliseconds::rep>(watch->policy->unresponsiveBound().count(),
                                                       1)),
        +[](gpointer data) {
            auto* self = static_cast<ProcessWatch*>(data);
            self->hangTimer = 0;
            if (!webkit_web_view_get_is_web_process_responsive(self->view)) {
                self->endingHung = true;
                webkit_web_view_terminate_web_process(self->view);
            }
            return G_SOURCE_REMOVE;
        },
        watch, nullptr);
}

// The content process ended (crashed, killed, out of memory, or ended as unresponsive): the
// policy decides between a reload of the start page and its error page.
void onWebProcessTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                            ProcessWatch* watch) {
    gtk::requireUiThread();
    watch->cancelHangTimer();
    if (watch->closing) {
        return;
    }
    const ContentProcessEnd why =
        std::exchange(watch->endingHung, false)              ? ContentProcessEnd::Unresponsive
        : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? ContentProcessEnd::OutOfMemory
        : reason == WEBKIT_WEB_PROCESS_CRASHED               ? ContentProcessEnd::Crashed
                                                             : ContentProcessEnd::Ended;
    const AfterProcessEnd after = watch->policy->contentProcessEnded(why);
    switch (after.action) {
    case AfterProcessEnd::Action::Reload:
        webkit_web_view_load_uri(view, after.startUrl.c_str());
        break;
    case AfterProcessEnd::Action::ShowErrorPage:
        webkit_web_view_load_alternate_html(view, after.errorPage.c_str(), after.startUrl.c_str(),
                                            nullptr);
        break;
    case AfterProcessEnd::Action::ProgramRestarts:
        break;
    }
}

} // namespace

void endWebProcessQuietly(WebKitWebView* view) {
    if (auto* watch =
            static_cast<ProcessWatch*>(g_object_get_data(G_OBJECT(view), kProcessWatchKey))) {
        watch->closing = true;
    }
    webkit_web_view_terminate_web_process(view);
}

void connectWebViewPolicy(WebKitWebView* view, WebViewPolicy& policy) {
    gtk::requireUiThread();
    auto* data = &policy;
    g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), data);
    g_signal_connect(view, "create", G_CALLBACK(onCreate), data);
    g_signal_connect(view, "context-menu", G_CALLBACK(onContextMenu), data);
    g_signal_connect(view, "context-menu-dismissed", G_CALLBACK(onContextMenuDismissed), data);
    g_signal_connect(view, "print", G_CALLBACK(onPrint), data);
    g_signal_connect(view, "script-dialog", G_CALLBACK(onScriptDialog), data);
    auto* watch = new ProcessWatch{.view = view, .policy = data};
    g_object_set_data_full(G_OBJECT(view), kProcessWatchKey, watch,
                           [](gpointer self) { delete static_cast<ProcessWatch*>(self); });
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessTerminated), watch);
    g_signal_connect(view, "notify::is-web-process-responsive", G_CALLBACK(onResponsiveChanged),
                     watch);
    g_signal_connect(view, "permission-request", G_CALLBACK(onPermissionRequest), data);
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(onRunFileChooser), data);
    auto* retrying = new Retrying;
    retrying->view = view;
    retrying->policy = data;
    g_object_set_data_full(G_OBJECT(view), "dovrel-retrying", retrying,
                           [](gpointer self) { delete static_cast<Retrying*>(self); });
    g_signal_connect(view, "load-failed", G_CALLBACK(onLoadFailed), retrying);
    g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), retrying);
    g_signal_connect(view, "notify::estimated-load-progress", G_CALLBACK(onLoadProgress), retrying);
    retrying->networkWatch = g_signal_connect(g_network_monitor_get_default(), "network-changed",
                                              G_CALLBACK(onNetworkChanged), retrying);
    g_object_set_data_full(G_OBJECT(view), "dovrel-buttons", new ExtraButtons,
                           [](gpointer buttons) { delete static_cast<ExtraButtons*>(buttons); });
    g_signal_connect(view, "button-press-event", G_CALLBACK(onButton), data);
    g_signal_connect(view, "button-release-event", G_CALLBACK(onButton), data);
    // Downloads go where the policy says, without asking the user.
    g_object_set_data(G_OBJECT(view), kPolicyKey, data);
    g_signal_connect_object(webkit_web_view_get_context(view), "download-started",
                            G_CALLBACK(onDownloadStarted), view, GConnectFlags(0));
}

} // namespace dovrel
