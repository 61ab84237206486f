// A web view inside a window: its set-up, the requests and messages it passes to the shell, and
// the operations the shell performs on it.
#pragma once

#include "base/Error.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace dovrel {

class NativeWebView;

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

// A script installed at document start of every new document.
struct UserScript {
    std::string source;
    bool mainFrameOnly = true;
};

// A certificate accepted for one host beyond the system's trust (page development only).
struct TrustedCertificate {
    std::string host; // without port
    std::string pem;
};

struct WebViewOptions {
    std::string label;
    std::string url;                        // first page
    std::vector<UserScript> userScripts;    // in installation order
    std::vector<std::string> customSchemes; // answered through WebViewObserver::onSchemeRequest
    std::string scriptMessageHandler;       // name pages post to; empty for none
    // Name of the persistent website data store (the application identity): cookies, storage
    // and caches live under the user's data directory in a folder of this name.
    std::string dataStoreName;
    std::vector<TrustedCertificate> trustedCertificates;
    bool dragDropEnabled = true;
};

// A request on one of the web view's custom schemes, with its complete body.
struct SchemeRequest {
    std::string method;
    std::string url;
    HttpHeaders headers;
    std::vector<std::uint8_t> body;
};

struct SchemeResponse {
    int status = 200;
    HttpHeaders headers; // Content-Type among them
    std::vector<std::uint8_t> body;
};

// Finishes one scheme request. Must be used on the UI thread; at most once.
class SchemeResponder {
public:
    virtual ~SchemeResponder() = default;
    virtual void respond(SchemeResponse response) = 0;
};

// Reports from a web view. Calls come on the UI thread.
class WebViewObserver {
public:
    virtual ~WebViewObserver() = default;
    virtual void onSchemeRequest(NativeWebView& view, SchemeRequest request,
                                 std::unique_ptr<SchemeResponder> responder) = 0;
    // A script message posted to the handler named in WebViewOptions. `frameUrl` is the URL the
    // platform attributes the message to.
    virtual void onScriptMessage(NativeWebView& view, std::string body, std::string frameUrl) = 0;
};

class NativeWebView {
public:
    virtual ~NativeWebView() = default;
    virtual const std::string& label() const = 0;
    // URL of the main frame's current document.
    virtual std::string url() const = 0;
    virtual void loadUrl(const std::string& url) = 0;
    // Evaluates `script` in the main frame; the result is not reported.
    virtual void evaluateScript(const std::string& script) = 0;
};

} // namespace dovrel
