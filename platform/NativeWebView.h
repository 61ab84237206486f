// Thread: UI. A web view inside a window: its set-up, the requests and messages it passes to the
// shell, and the operations the shell performs on it.
#pragma once

#include "base/ByteBudget.h"
#include "base/Error.h"
#include "platform/Geometry.h"
#include "platform/WebViewPolicy.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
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

// Main-frame documents of one web view are numbered from 1 in the order they commit; 0 is
// "none yet". Same-document navigations (fragments, history.pushState) keep the number.
using DocumentNumber = std::uint64_t;

// A request on one of the web view's custom schemes, with its complete body.
struct SchemeRequest {
    std::string method;
    std::string url;
    HttpHeaders headers;
    // The body the backend collected; or, where the backend holds the bytes already (a frame
    // call's engine message), a view of them kept alive by `bodyOwner`, so that they are held
    // once. `bodyBytes()` is the body either way.
    std::vector<std::uint8_t> body;
    std::span<const std::uint8_t> lentBody{};
    std::shared_ptr<const void> bodyOwner{};
    // The main-frame document that was current when the engine handed the request over (its
    // body may be read later, after another document has committed).
    DocumentNumber document = 0;
    // What the body holds of the web view's request budget (see RequestBodyLimits), and why the
    // body was not collected when it would not fit (the body is then empty).
    std::shared_ptr<ByteBudget::Lease> bodyLease = nullptr;
    enum class Refusal { None, TooLarge, BudgetSpent };
    Refusal refusal = Refusal::None;

    std::span<const std::uint8_t> bodyBytes() const {
        return bodyOwner ? lentBody : std::span<const std::uint8_t>(body);
    }
    // Without an owner the bytes are copied.
    void lendBody(std::span<const std::uint8_t> bytes, std::shared_ptr<const void> owner) {
        if (!owner) {
            body.assign(bytes.begin(), bytes.end());
            return;
        }
        body.clear();
        lentBody = bytes;
        bodyOwner = std::move(owner);
    }
    // Lets the body go, collected or lent.
    void dropBody() {
        std::vector<std::uint8_t>().swap(body);
        lentBody = {};
        bodyOwner.reset();
    }
};

// What a web view collects of request bodies before the shell sees them: each at most `maxBody`
// bytes, and all requests in flight together within `inFlight` (none: no common bound).
struct RequestBodyLimits {
    std::size_t maxBody = std::size_t(-1);
    std::shared_ptr<ByteBudget> inFlight;
};

struct SchemeResponse {
    int status = 200;
    HttpHeaders headers; // Content-Type among them
    std::vector<std::uint8_t> body;
};

struct WebViewOptions {
    std::string label;
    std::string url;                        // first page
    std::vector<UserScript> userScripts;    // in installation order
    std::vector<std::string> customSchemes; // answered through WebViewObserver::onSchemeRequest
    // Name of the function every frame of every page gets (read-only, not enumerable): it posts
    // a text to the shell, reported with the URL of the frame whose document called it. Empty
    // for none.
    std::string framePostFunction;
    // Name of the function every frame of every page gets beside it to make a call: a request of
    // the `ipc` scheme, answered through WebViewObserver::onSchemeRequest with the Origin of the
    // frame's document, whose answer comes back to the frame's reply function. Used only with a
    // post function.
    std::string frameCallFunction;
    // This launch's invoke key: a frame call whose headers do not hold it is refused before they
    // are parsed (the shell would drop it unanswered anyway).
    std::string invokeKey;
    // Name of the persistent website data store (the application identity): cookies, storage
    // and caches live under the user's data directory in a folder of this name.
    std::string dataStoreName;
    std::vector<TrustedCertificate> trustedCertificates;
    bool dragDropEnabled = true;
    // Page development only: the engine's inspector and the page's console on standard error.
    bool inspector = false;
    RequestBodyLimits requestBodies;
    // The answer to a scheme request whose web view has gone by the time the engine hands it
    // over or its body has been read: an answer, so that the page sees no network failure.
    SchemeResponse answerWithoutWebView;
    // Answers the engine's navigation questions; outlives the web view. None: the engine's own
    // answers.
    WebViewPolicy* policy = nullptr;
};

// Finishes one scheme request. Must be used on the UI thread; at most once.
class SchemeResponder {
public:
    virtual ~SchemeResponder() = default;
    virtual void respond(SchemeResponse response) = 0;
    // Ends the exchange with no answer at all, as a failed load (the page's fetch rejects).
    virtual void failLoad() = 0;
};

// Reports from a web view, in the order the engine reported them. Calls come on the UI thread.
class WebViewObserver {
public:
    virtual ~WebViewObserver() = default;
    virtual void onSchemeRequest(NativeWebView& view, SchemeRequest request,
                                 std::unique_ptr<SchemeResponder> responder) = 0;
    // A text a frame posted through the function named in WebViewOptions: `frameUrl` is the URL
    // of the frame's document as the document read it (the main frame's or any other's);
    // `document` is the main frame's committed document, to which answers go. Both texts are
    // views of what the engine holds, valid during the call: their sizes are judged before
    // anything of them is copied.
    virtual void onScriptMessage(NativeWebView& view, std::string_view body,
                                 std::string_view frameUrl, DocumentNumber document) = 0;
    // A new document committed in the main frame: from now on requests carry its number.
    virtual void onDocumentCommitted(NativeWebView& view) = 0;
    // The web process sent what is neither a message nor a call (too large, not in their form,
    // or none of the extension's messages): it was dropped, or a call was answered with the
    // reason (or, without the launch's key, ended as a failed load). A page can do this at will:
    // the reports are throttled.
    virtual void onFrameInputRefused(NativeWebView& view, const Error& error) = 0;
};

class NativeWebView {
public:
    virtual ~NativeWebView() = default;
    virtual const std::string& label() const = 0;
    // URL of the main frame's committed document (a load still pending does not change it).
    virtual std::string url() const = 0;
    // Number of the main frame's committed document.
    virtual DocumentNumber document() const = 0;
    virtual void loadUrl(const std::string& url) = 0;
    // Evaluates `script` in the main frame; the result is not reported.
    virtual void evaluateScript(const std::string& script) = 0;
    // The web view's place in its window's content area, and its size, in physical pixels.
    virtual PhysicalPosition position() const = 0;
    virtual PhysicalSize size() const = 0;
};

} // namespace dovrel
