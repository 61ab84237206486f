// The in-memory window system.
#include "platform/headless/HeadlessWindowSystem.h"

#include <cmath>

namespace dovrel {

// --- windows --------------------------------------------------------------------------------

HeadlessWindow::HeadlessWindow(HeadlessWindowSystem& system, WindowOptions options,
                               WindowObserver& observer, Monitor monitor)
    : system_(system), options_(std::move(options)), observer_(observer),
      monitor_(std::move(monitor)), title_(options_.title) {
    // The system keeps a plain pointer, not ownership, so it must outlive the window. A second
    // window with the same label takes over the entry.
    system_.windows_[options_.label] = this;
}

HeadlessWindow::~HeadlessWindow() {
    auto it = system_.windows_.find(options_.label);
    // The entry may by now belong to a newer window with this label; that one must stay findable.
    if (it != system_.windows_.end() && it->second == this) {
        system_.windows_.erase(it);
    }
}

// Logical size times scale, rounded to the nearest pixel with halves away from zero: a width of
// 801 at scale 1.5 gives 1201.5, so 1202.
PhysicalSize HeadlessWindow::innerSize() const {
    double s = monitor_.scaleFactor;
    return {static_cast<std::uint32_t>(std::lround(options_.contentSize.width * s)),
            static_cast<std::uint32_t>(std::lround(options_.contentSize.height * s))};
}

PhysicalPosition HeadlessWindow::innerPosition() const {
    // A window created without a position counts as being at the origin.
    LogicalPosition at = options_.contentPosition.value_or(LogicalPosition{});
    double s = monitor_.scaleFactor;
    return {static_cast<std::int32_t>(std::lround(at.x * s)),
            static_cast<std::int32_t>(std::lround(at.y * s))};
}

void HeadlessWindow::destroy() {
    if (destroyed_) {
        return;
    }
    // Set before the observer is told, so a nested `destroy` returns at once. The window stays in
    // the system's map until its destructor runs.
    destroyed_ = true;
    observer_.onDestroyed(*this);
}

// --- web views ------------------------------------------------------------------------------

namespace {

class RecordingResponder final : public SchemeResponder {
public:
    explicit RecordingResponder(std::shared_ptr<HeadlessSchemeExchange> exchange)
        : exchange_(std::move(exchange)) {}
    void respond(SchemeResponse response) override {
        // A second answer replaces the first but still raises the count, so a test can detect it.
        exchange_->response = std::move(response);
        ++exchange_->responses;
    }
    void failLoad() override { exchange_->failed = true; }

private:
    // Shared with the test, which can read the result after the responder is gone.
    std::shared_ptr<HeadlessSchemeExchange> exchange_;
};

} // namespace

HeadlessWebView::HeadlessWebView(HeadlessWindowSystem& system, WebViewOptions options,
                                 WebViewObserver& observer)
    : system_(system), options_(std::move(options)), observer_(observer) {
    // Registered before the first load, because `loadUrl` commits at once: the observer is called
    // from inside this constructor and can already find the view by label.
    system_.webviews_[options_.label] = this;
    loadUrl(options_.url);
}

HeadlessWebView::~HeadlessWebView() {
    auto it = system_.webviews_.find(options_.label);
    if (it != system_.webviews_.end() && it->second == this) {
        system_.webviews_.erase(it);
    }
}

void HeadlessWebView::loadUrl(const std::string& url) {
    // Records only loads asked for through this method; a page's own `navigate` leaves the list
    // alone.
    loadedUrls_.push_back(url);
    navigate(url);
}

void HeadlessWebView::navigate(std::string url) {
    url_ = std::move(url);
    // Raised before the observer is called, so it sees the new number. The first document is 1,
    // which leaves 0 free to mean the current one.
    ++document_;
    observer_.onDocumentCommitted(*this);
}

void HeadlessWebView::evaluateScript(const std::string& script) {
    evaluatedScripts_.push_back(script);
}

std::shared_ptr<HeadlessSchemeExchange> HeadlessWebView::sendSchemeRequest(SchemeRequest request) {
    auto exchange = std::make_shared<HeadlessSchemeExchange>();
    // After two commits, 0 becomes 2, while an explicit 1 stays 1 and so plays a late request from
    // the earlier document.
    if (request.document == 0) {
        request.document = document_;
    }
    // Bodies are collected within the limits, as the engine-backed web view does.
    const RequestBodyLimits& limits = options_.requestBodies;
    request.bodyLease = std::make_shared<ByteBudget::Lease>(limits.inFlight);
    // A body of exactly `maxBody` bytes passes. A larger one is refused before `grow`, so it never
    // draws on the shared budget.
    if (request.body.size() > limits.maxBody) {
        request.refusal = SchemeRequest::Refusal::TooLarge;
    } else if (!request.bodyLease->grow(request.body.size())) {
        request.refusal = SchemeRequest::Refusal::BudgetSpent;
    }
    // Also covers a refusal the caller set. The observer still gets the request, with its reason
    // but no body.
    if (request.refusal != SchemeRequest::Refusal::None) {
        request.body.clear();
    }
    observer_.onSchemeRequest(*this, std::move(request),
                              std::make_unique<RecordingResponder>(exchange));
    // Already filled if the observer answered during the call; otherwise it fills in when the
    // responder is used.
    return exchange;
}

void HeadlessWebView::postScriptMessage(std::string body, std::string frameUrl,
                                        DocumentNumber document) {
    observer_.onScriptMessage(*this, body, frameUrl, document != 0 ? document : document_);
}

// --- the window system ----------------------------------------------------------------------

HeadlessWindowSystem::HeadlessWindowSystem()
    : monitors_{Monitor{.name = "headless-0",
                        .bounds = {0, 0, 1920, 1080},
                        .workArea = {0, 0, 1920, 1080},
                        .scaleFactor = 1}} {}

std::optional<Monitor> HeadlessWindowSystem::primaryMonitor() const {
    if (monitors_.empty()) {
        return std::nullopt;
    }
    return monitors_.front();
}

Result<std::unique_ptr<NativeWindow>>
HeadlessWindowSystem::createWindow(const WindowOptions& options, WindowObserver& observer) {
    if (windowFailure_) {
        // The failure is used up here, so the next creation succeeds. A failed attempt isn't
        // counted in `windowsCreated_`.
        std::string why = std::move(*windowFailure_);
        windowFailure_.reset();
        return fail(why);
    }
    ++windowsCreated_;
    // The window keeps its own copy of the primary monitor, so a later `setMonitors` doesn't
    // change its scale. With no displays it gets a default `Monitor`.
    return std::make_unique<HeadlessWindow>(*this, options, observer,
                                            primaryMonitor().value_or(Monitor{}));
}

Result<std::unique_ptr<NativeWebView>>
HeadlessWindowSystem::createWebView(NativeWindow&, const WebViewOptions& options,
                                    WebViewObserver& observer) {
    if (webviewFailure_) {
        std::string why = std::move(*webviewFailure_);
        webviewFailure_.reset();
        return fail(why);
    }
    return std::make_unique<HeadlessWebView>(*this, options, observer);
}

// The pointer is borrowed and lasts only as long as the window's owner keeps it.
HeadlessWindow* HeadlessWindowSystem::window(const std::string& label) const {
    auto it = windows_.find(label);
    return it == windows_.end() ? nullptr : it->second;
}

HeadlessWebView* HeadlessWindowSystem::webview(const std::string& label) const {
    auto it = webviews_.find(label);
    return it == webviews_.end() ? nullptr : it->second;
}

} // namespace dovrel
