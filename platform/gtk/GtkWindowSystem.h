// Thread: UI. Displays from GDK, GtkWindows, and the WebKit context that every web view shares.
#pragma once

#include "platform/WindowSystem.h"
#include "platform/gtk/GtkSupport.h"

#include <set>
#include <string>
#include <vector>

typedef struct _WebKitWebContext WebKitWebContext;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _GTlsCertificate GTlsCertificate;

namespace dovrel {

class GtkEventLoop;

class GtkWindowSystem final : public WindowSystem {
public:
    explicit GtkWindowSystem(GtkEventLoop& loop) : loop_(loop) {}

    GtkWindowSystem(const GtkWindowSystem&) = delete;
    GtkWindowSystem& operator=(const GtkWindowSystem&) = delete;

    std::vector<Monitor> monitors() const override;
    std::optional<Monitor> primaryMonitor() const override;
    Result<CursorPosition> cursorPosition() const override;
    Result<std::unique_ptr<NativeWindow>> createWindow(const WindowOptions& options,
                                                       WindowObserver& observer) override;
    Result<std::unique_ptr<NativeWebView>> createWebView(NativeWindow& window,
                                                         const WebViewOptions& options,
                                                         WebViewObserver& observer) override;

private:
    // The engine context with the persistent data store, made with the first web view.
    Result<WebKitWebContext*> webContext(const WebViewOptions& options);

    GtkEventLoop& loop_;
    gtk::Owned<WebKitWebContext> context_;
    // The development certificates the context accepts, by host: given to the engine again when
    // its network process has started anew without them.
    struct AcceptedCertificate {
        std::string host;
        gtk::Owned<GTlsCertificate> certificate;
    };
    std::vector<AcceptedCertificate> accepted_;
    static int onTlsErrors(WebKitWebView* view, const char* uri, GTlsCertificate* certificate,
                           int errors, GtkWindowSystem* self);
    std::set<std::string> schemes_;
    SchemeResponse answerWithoutWebView_; // for requests whose web view has gone
};

} // namespace dovrel
