// GDK monitors, window creation, and the shared WebKit context with its data store and schemes.
#include "platform/gtk/GtkWindowSystem.h"

#include "base/ErrorLine.h"
#include "platform/FolderCheck.h"
#include "platform/FrameMessage.h"
#include "platform/gtk/GtkEventLoop.h"
#include "platform/gtk/GtkNativeWebView.h"
#include "platform/gtk/GtkNativeWindow.h"
#include "platform/gtk/GtkSandbox.h"
#include "platform/gtk/GtkSpellChecking.h"
#include "platform/gtk/GtkSupport.h"
#include "platform/gtk/GtkVideoDecoders.h"
#include "platform/gtk/web-extension/WebExtensionBuildId.h"

#include <filesystem>
#include <memory>
#include <webkit2/webkit2.h>

namespace dovrel {
namespace {

void onUriSchemeRequest(WebKitURISchemeRequest* request, gpointer data) {
    if (GtkNativeWebView* owner = GtkNativeWebView::fromRequest(request)) {
        owner->handleSchemeRequest(request);
        return;
    }
    // The view is being taken down: answer as the shell does for a web view that has gone.
    const auto* answer = static_cast<const SchemeResponse*>(data);
    finishSchemeRequest(request, *answer);
}

std::string inDirectory(const char* base, const std::string& name) {
    const gtk::OwnedString path(g_build_filename(base, name.c_str(), nullptr));
    return path.get();
}

// The web process extension that reports which frame posted a message or made a call: part of
// the program,
// found beside it (never through the environment), and handed this build's id, so an
// extension of another build refuses to start.
Result<void> loadFrameMessenger(WebKitWebContext* context, const std::string& postFunction,
                                const std::string& callFunction) {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        return fail("cannot find the program's own folder: " + error.message());
    }
    const std::filesystem::path folder =
        (program.parent_path() / kWebExtensionFolder).lexically_normal();
    if (!std::filesystem::is_regular_file(folder / kWebExtensionFile, error)) {
        return fail("the web process extension is missing: " +
                    (folder / kWebExtensionFile).string());
    }
    webkit_web_context_set_web_extensions_directory(context, folder.c_str());
    const std::string settings =
        encodeWebExtensionSettings({std::string(kWebExtensionBuildId), postFunction, callFunction});
    webkit_web_context_set_web_extensions_initialization_user_data(
        context,
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, settings.data(), settings.size(), 1));
    return {};
}

// Set on a web view while a load is retried after its development certificate was given again.
constexpr const char* kCertificateRetriedKey = "dovrel-certificate-retried";

// Whether the user's data folder (cookies, site storage) and download folder can be written,
// checked on a thread of its own once the first page is loading (the check syncs a small file to
// disk): one line for each that cannot, saying what will not be kept.
void checkFoldersSoon(std::string data) {
    struct Folders {
        std::string data;
        std::string downloads;
    };
    const char* downloads = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    auto* folders = new Folders{std::move(data), downloads != nullptr ? downloads : ""};
    g_idle_add_full(
        G_PRIORITY_LOW,
        [](gpointer held) -> gboolean {
            GThread* thread = g_thread_try_new(
                "dovrel-folders",
                [](gpointer checked) -> gpointer {
                    const std::unique_ptr<Folders> f(static_cast<Folders*>(checked));
                    if (auto written = checkFolderWritable(f->data); !written) {
                        writeErrorLine("dovrel: the data folder " + f->data +
                                       " cannot be written (" + written.error().description +
                                       "): cookies and site storage will not be kept");
                    }
                    if (f->downloads.empty()) {
                        return nullptr;
                    }
                    if (auto written = checkFolderWritable(f->downloads); !written) {
                        writeErrorLine("dovrel: the download folder " + f->downloads +
                                       " cannot be written (" + written.error().description +
                                       "): downloads will not be saved");
                    }
                    return nullptr;
                },
                held, nullptr);
            if (thread != nullptr) {
                g_thread_unref(thread); // it ends by itself
            } else {
                delete static_cast<Folders*>(held);
            }
            return G_SOURCE_REMOVE;
        },
        folders, nullptr);
}

} // namespace

std::vector<Monitor> GtkWindowSystem::monitors() const {
    gtk::requireUiThread();
    std::vector<Monitor> out;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        return out;
    }
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
        out.push_back(monitorFromGdk(gdk_display_get_monitor(display, i)));
    }
    return out;
}

std::optional<Monitor> GtkWindowSystem::primaryMonitor() const {
    gtk::requireUiThread();
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        return std::nullopt;
    }
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
        monitor = gdk_display_get_monitor(display, 0); // X servers without a primary output
    }
    if (monitor == nullptr) {
        return std::nullopt;
    }
    return monitorFromGdk(monitor);
}

Result<CursorPosition> GtkWindowSystem::cursorPosition() const {
    gtk::requireUiThread();
    GdkDisplay* display = gdk_display_get_default();
    // A Wayland compositor tells a program where the pointer is only over the program's own
    // surfaces, never on the screen: there is no position to give.
    if (!gtk::knowsScreenPositions(display) || !gtk::hasSeat(display)) {
        return fail("failed to get cursor position");
    }
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* pointer = gdk_seat_get_pointer(seat);
    if (pointer == nullptr) {
        return fail("failed to get cursor position");
    }
    double x = 0;
    double y = 0;
    gdk_device_get_position_double(pointer, nullptr, &x, &y);
    // GDK reports application pixels; the monitor under the pointer says how many physical
    // pixels each one is.
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, int(x), int(y));
    const double scale = monitor != nullptr ? gdk_monitor_get_scale_factor(monitor) : 1;
    return CursorPosition{x * scale, y * scale};
}

Result<std::unique_ptr<NativeWindow>> GtkWindowSystem::createWindow(const WindowOptions& options,
                                                                    WindowObserver& observer) {
    gtk::requireUiThread();
    if (gdk_display_get_default() == nullptr) {
        return fail("no display");
    }
    return std::make_unique<GtkNativeWindow>(loop_, options, observer);
}

Result<WebKitWebContext*> GtkWindowSystem::webContext(const WebViewOptions& options) {
    if (context_ == nullptr) {
        answerWithoutWebView_ = options.answerWithoutWebView;
        // Every page, the product's and any site it navigates to, runs confined: its process
        // sees the engine's own files and this program's extension folder, not the user's.
        SandboxCheck sandbox;
        // The persistent store: data and caches under the user's directories, cookies on disk.
        const std::string data = inDirectory(g_get_user_data_dir(), options.dataStoreName);
        const std::string cache = inDirectory(g_get_user_cache_dir(), options.dataStoreName);
        const auto manager = gtk::adopt(webkit_website_data_manager_new(
            "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
        auto context = gtk::adopt(webkit_web_context_new_with_website_data_manager(manager.get()));
        DOVREL_TRY(sandbox.confine(context.get()));
        checkSpellingInUsersLanguagesSoon(context.get());
        checkVideoDecodersSoon();
        checkFoldersSoon(data);
        webkit_cookie_manager_set_persistent_storage(
            webkit_web_context_get_cookie_manager(context.get()),
            inDirectory(data.c_str(), "cookies.sqlite").c_str(),
            WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

        for (const TrustedCertificate& trusted : options.trustedCertificates) {
            GError* raw = nullptr;
            const auto certificate =
                gtk::adopt(g_tls_certificate_new_from_pem(trusted.pem.c_str(), -1, &raw));
            const gtk::OwnedError error(raw);
            if (!certificate) {
                // No half-configured context is kept: `context` goes with this return.
                return fail("invalid development certificate: " + gtk::errorText(error.get()));
            }
            webkit_web_context_allow_tls_certificate_for_host(context.get(), certificate.get(),
                                                              trusted.host.c_str());
            accepted_.push_back({trusted.host, gtk::retain(certificate.get())});
        }
        if (!options.framePostFunction.empty()) {
            DOVREL_TRY(loadFrameMessenger(context.get(), options.framePostFunction,
                                          options.frameCallFunction));
        }
        context_ = std::move(context);
    }
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
    for (const std::string& scheme : options.customSchemes) {
        if (!schemes_.insert(scheme).second) {
            continue; // registered with an earlier web view
        }
        webkit_web_context_register_uri_scheme(context_.get(), scheme.c_str(), onUriSchemeRequest,
                                               &answerWithoutWebView_, nullptr);
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    }
    return context_.get();
}

Result<std::unique_ptr<NativeWebView>> GtkWindowSystem::createWebView(NativeWindow& window,
                                                                      const WebViewOptions& options,
                                                                      WebViewObserver& observer) {
    gtk::requireUiThread();
    auto* gtkWindow = dynamic_cast<GtkNativeWindow*>(&window);
    if (gtkWindow == nullptr || gtkWindow->widget() == nullptr) {
        return fail("the web view's window is not an open GTK window");
    }
    DOVREL_TRY_ASSIGN(auto context, webContext(options));
    auto view = std::make_unique<GtkNativeWebView>(context, *gtkWindow, options, observer);
    if (!accepted_.empty()) {
        g_signal_connect(view->view(), "load-failed-with-tls-errors", G_CALLBACK(onTlsErrors),
                         this);
        // A page that loads ends the retry: the next restart of the network process is met anew.
        g_signal_connect(
            view->view(), "load-changed",
            G_CALLBACK(+[](WebKitWebView* engineView, WebKitLoadEvent event, gpointer) {
                if (event == WEBKIT_LOAD_COMMITTED) {
                    g_object_set_data(G_OBJECT(engineView), kCertificateRetriedKey, nullptr);
                }
            }),
            nullptr);
    }
    return view;
}

// The engine's network process keeps the accepted certificates, and one started anew (after the
// old one was killed or crashed) has none: every load of the development host then fails on its
// certificate. The 4.1 API says nothing when that process comes back, so a failure for an
// accepted host with that very certificate gives it to the engine again and loads once more; a
// second failure in a row for it shows the engine's page.
int GtkWindowSystem::onTlsErrors(WebKitWebView* view, const char* uri, GTlsCertificate* certificate,
                                 int, GtkWindowSystem* self) {
    const gtk::OwnedUri parsed(uri != nullptr ? g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr)
                                              : nullptr);
    const char* host = parsed != nullptr ? g_uri_get_host(parsed.get()) : nullptr;
    if (host == nullptr || certificate == nullptr) {
        return FALSE;
    }
    for (const AcceptedCertificate& accepted : self->accepted_) {
        if (accepted.host != host ||
            !g_tls_certificate_is_same(accepted.certificate.get(), certificate)) {
            continue;
        }
        if (g_object_get_data(G_OBJECT(view), kCertificateRetriedKey) != nullptr) {
            g_object_set_data(G_OBJECT(view), kCertificateRetriedKey, nullptr);
            return FALSE; // given again already, and refused again
        }
        g_object_set_data(G_OBJECT(view), kCertificateRetriedKey, GINT_TO_POINTER(1));
        webkit_web_context_allow_tls_certificate_for_host(self->context_.get(),
                                                          accepted.certificate.get(), host);
        webkit_web_view_load_uri(view, uri);
        return TRUE;
    }
    return FALSE;
}

} // namespace dovrel
