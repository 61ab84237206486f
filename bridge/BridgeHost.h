// Thread: UI. Where the two carriers meet the web views: custom-scheme requests and script
// messages become bridge requests for the dispatcher, each addressed to the document that sent
// it, and a committed document starts afresh (what the earlier one subscribed to or had parked
// goes).
#pragma once

#include "base/ByteBudget.h"
#include "base/UrlCache.h"
#include "bridge/Channel.h"
#include "bridge/Dispatcher.h"
#include "bridge/Events.h"
#include "bridge/InputLimits.h"
#include "bridge/WindowRegistry.h"

#include <memory>
#include <string>

namespace dovrel {

class BridgeHost final : public WebViewObserver {
public:
    struct Parts {
        UiHandOff& ui;
        WindowRegistry& windows;
        EventBus& events;
        ChannelQueue& channels;
        ScriptSink& scripts;
        // Bytes held by calls not yet answered, over all web views.
        std::shared_ptr<ByteBudget> requestBytes;
        // The Access-Control-Allow-Origin of the application scheme's answers.
        std::string assetAllowOrigin;
    };

    BridgeHost(Parts parts, std::unique_ptr<Dispatcher> dispatcher);

    // `page` is its web view's document from now on.
    void openDocument(const PageAddress& page);

    // WebViewObserver
    void onSchemeRequest(NativeWebView& view, SchemeRequest request,
                         std::unique_ptr<SchemeResponder> responder) override;
    void onScriptMessage(NativeWebView& view, std::string_view body, std::string_view frameUrl,
                         DocumentNumber document) override;
    void onDocumentCommitted(NativeWebView& view) override;
    void onFrameInputRefused(NativeWebView& view, const Error& error) override;

    // Writes what the throttled reports of refused requests still hold: the program is ending.
    void flushReports() { dispatcher_->flushReports(); }

private:
    // What the main frame of `view` shows, for a request of `document`: an origin is granted
    // only under the page it needs. The origin comes from the web process, which runs any site's
    // code; the main frame's committed address is what the UI process saw itself.
    MainFrameShows mainFrameShows(const NativeWebView& view, DocumentNumber document);

    Parts parts_;
    std::unique_ptr<Dispatcher> dispatcher_;
    // Addresses the bridge parses on every call (the sending page, its origin, the command's
    // address) repeat from call to call: parsing them each time was a tenth of the shell's work.
    UrlCache urls_{16};
    // The last main-frame page judged, and what it was: the page changes far less often than
    // calls arrive.
    std::string judgedUrl_;
    std::string judgedLabel_;
    MainFrameShows judged_ = MainFrameShows::Other;
};

} // namespace dovrel
