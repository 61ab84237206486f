// GDK monitors, window creation, and the shared WebKit context with its data store and schemes.
#include "platform/gtk/GtkWindowSystem.h"

#include "platform/gtk/GtkEventLoop.h"
#include "platform/gtk/GtkNativeWebView.h"
#include "platform/gtk/GtkNativeWindow.h"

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
    gchar* path = g_build_filename(base, name.c_str(), nullptr);
    std::string out = path;
    g_free(path);
    return out;
}

} // namespace

GtkWindowSystem::~GtkWindowSystem() {
    if (context_ != nullptr) {
        g_object_unref(context_);
    }
}

std::vector<Monitor> GtkWindowSystem::monitors() const {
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

Result<std::unique_ptr<NativeWindow>> GtkWindowSystem::createWindow(const WindowOptions& options,
                                                                    WindowObserver& observer) {
    if (gdk_display_get_default() == nullptr) {
        return fail("no display");
    }
    return std::make_unique<GtkNativeWindow>(loop_, options, observer);
}

Result<WebKitWebContext*> GtkWindowSystem::webContext(const WebViewOptions& options) {
    if (context_ == nullptr) {
        answerWithoutWebView_ = options.answerWithoutWebView;
        // The persistent store: data and caches under the user's directories, cookies on disk.
        const std::string data = inDirectory(g_get_user_data_dir(), options.dataStoreName);
        const std::string cache = inDirectory(g_get_user_cache_dir(), options.dataStoreName);
        WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
            "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
        context_ = webkit_web_context_new_with_website_data_manager(manager);
        g_object_unref(manager);
        webkit_cookie_manager_set_persistent_storage(
            webkit_web_context_get_cookie_manager(context_),
            inDirectory(data.c_str(), "cookies.sqlite").c_str(),
            WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);

        for (const TrustedCertificate& trusted : options.trustedCertificates) {
            GError* error = nullptr;
            GTlsCertificate* certificate =
                g_tls_certificate_new_from_pem(trusted.pem.c_str(), -1, &error);
            if (certificate == nullptr) {
                std::string why = error->message;
                g_error_free(error);
                g_object_unref(context_); // no half-configured context is kept
                context_ = nullptr;
                return fail("invalid development certificate: " + why);
            }
            webkit_web_context_allow_tls_certificate_for_host(context_, certificate,
                                                              trusted.host.c_str());
            g_object_unref(certificate);
        }
    }
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    for (const std::string& scheme : options.customSchemes) {
        if (!schemes_.insert(scheme).second) {
            continue; // registered with an earlier web view
        }
        webkit_web_context_register_uri_scheme(context_, scheme.c_str(), onUriSchemeRequest,
                                               &answerWithoutWebView_, nullptr);
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
        webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
    }
    return context_;
}

Result<std::unique_ptr<NativeWebView>> GtkWindowSystem::createWebView(NativeWindow& window,
                                                                      const WebViewOptions& options,
                                                                      WebViewObserver& observer) {
    auto* gtkWindow = dynamic_cast<GtkNativeWindow*>(&window);
    if (gtkWindow == nullptr || gtkWindow->widget() == nullptr) {
        return fail("the web view's window is not an open GTK window");
    }
    auto context = webContext(options);
    if (!context) {
        return std::unexpected(context.error());
    }
    return std::make_unique<GtkNativeWebView>(loop_, *context, *gtkWindow, options, observer);
}

} // namespace dovrel
