// Carrier glue: scheme requests, script messages and document commits.
#include "bridge/BridgeHost.h"

#include "base/Utf8.h"
#include "bridge/SchemeCarrier.h"
#include "bridge/ScriptMessageCarrier.h"

namespace dovrel {

BridgeHost::BridgeHost(Parts parts, std::unique_ptr<Dispatcher> dispatcher)
    : parts_(std::move(parts)), dispatcher_(std::move(dispatcher)) {}

void BridgeHost::openDocument(const PageAddress& page) {
    // What the earlier document subscribed to or had parked can reach no later page.
    parts_.events.openDocument(page);
    parts_.channels.openDocument(page);
}

void BridgeHost::onFrameInputRefused(NativeWebView&, const Error& error) {
    dispatcher_->reportRefusedFrameInput(error);
}

void BridgeHost::onDocumentCommitted(NativeWebView& view) {
    if (parts_.windows.instanceOf(view) == 0) {
        return; // still being created: the window's creator opens its first document itself
    }
    openDocument(parts_.windows.currentPage(view.label()));
    // Objects the earlier document made (images, menus) are addressed by ids only it knew; a new
    // document starts with an empty store, so reloading cannot accumulate them. Whatever the
    // shell still uses (a menu installed in the window) it holds itself.
    if (ResourceStore* store = parts_.windows.webviewResources(view.label())) {
        store->clear();
    }
}

MainFrameShows BridgeHost::mainFrameShows(const NativeWebView& view, DocumentNumber document) {
    if (document == 0 || view.document() != document) {
        return MainFrameShows::Other; // a document that has gone, or none yet
    }
    const std::string shownUrl = view.url();
    const std::string& label = view.label();
    if (judgedUrl_ != shownUrl || judgedLabel_ != label) {
        const Url* shown = urls_.parse(shownUrl);
        judged_ = shown == nullptr                            ? MainFrameShows::Other
                  : dispatcher_->classifier().isLocal(*shown) ? MainFrameShows::LocalPage
                  : dispatcher_->trustsPage(label, *shown)    ? MainFrameShows::ProductPage
                                                              : MainFrameShows::Other;
        judgedUrl_ = shownUrl;
        judgedLabel_ = label;
    }
    return judged_;
}

void BridgeHost::onSchemeRequest(NativeWebView& view, SchemeRequest request,
                                 std::unique_ptr<SchemeResponder> responder) {
    if (request.url.starts_with("shell:")) {
        // The application's own scheme: no asset is compiled in, so every lookup misses.
        responder->respond(
            assetNotFoundAnswer(normalizedAssetPath(request.url), parts_.assetAllowOrigin));
        return;
    }
    const std::string label = view.label();
    const std::uint64_t instance = parts_.windows.instanceOf(view);
    const PageAddress page{label, instance, request.document};
    const MainFrameShows mainFrame = mainFrameShows(view, request.document);
    // The body's share of the request budget is held until the call is done.
    std::shared_ptr<ByteBudget::Lease> held = std::move(request.bodyLease);
    const bool lent = request.bodyOwner != nullptr;
    auto received =
        receiveIpcRequest(std::move(request), page, instance != 0, urls_,
                          [this](std::string_view key) { return dispatcher_->acceptsKey(key); });
    if (auto* answer = std::get_if<SchemeResponse>(&received)) {
        responder->respond(std::move(*answer));
        return;
    }
    if (std::holds_alternative<ForeignKey>(received)) {
        responder->failLoad();
        return;
    }
    auto& decoded = std::get<BridgeRequest>(received);
    // Raw bytes made from a lent body are a second copy, held beside the lender's: charged too.
    if (const auto* bytes = std::get_if<Bytes>(&decoded.body);
        lent && bytes != nullptr && held != nullptr && !held->grow(bytes->size())) {
        responder->respond(plainTextAnswer(500, tooMuchInFlightText()));
        return;
    }
    decoded.mainFrame = mainFrame;
    std::shared_ptr<SchemeResponder> http = std::move(responder);
    BridgeResponder bridge(parts_.ui, [http, held](BridgeResponse response) {
        http->respond(schemeAnswer(std::move(response)));
    });
    dispatcher_->dispatch(std::move(decoded), std::move(bridge), label);
}

void BridgeHost::onScriptMessage(NativeWebView& view, std::string_view body,
                                 std::string_view frameUrl, DocumentNumber document) {
    const std::uint64_t instance = parts_.windows.instanceOf(view);
    if (instance == 0) {
        return; // a web view being taken down: nobody to answer
    }
    const std::string label = view.label();
    const PageAddress page{label, instance, document};
    // A message is judged by its size before anything else is done with it, parsed only within
    // the limits, and held against the budget until answered.
    auto held = std::make_shared<ByteBudget::Lease>(parts_.requestBytes);
    if (body.size() > kMaxRequestBody || !held->grow(body.size())) {
        parts_.scripts.evaluate(page, consoleErrorScript(body.size() > kMaxRequestBody
                                                             ? requestTooLargeText()
                                                             : tooMuchInFlightText()));
        return;
    }
    // Only text that holds this launch's key is read any further: the key is found by a scan of
    // the bytes (the page's sender writes it as it is, since JSON never escapes its characters),
    // so what a frame without it posts is never parsed. Only well-formed text from a readable
    // page address is a bridge message.
    if (!dispatcher_->holdsKey(body) || !isValidUtf8(body)) {
        return;
    }
    const Url* frame = urls_.parse(frameUrl);
    if (frame == nullptr) {
        return;
    }
    auto request = decodeScriptMessage(body, *frame, page);
    if (!request) {
        parts_.scripts.evaluate(page, consoleErrorScript(request.error().description));
        return;
    }
    request->mainFrame = mainFrameShows(view, document);
    const std::uint32_t callback = request->callback;
    const std::uint32_t error = request->error;
    // The page may have gone while the command ran: then nobody gets the answer.
    ScriptSink& scripts = parts_.scripts;
    auto answer = [&scripts, page, callback, error, held](BridgeResponse r) {
        scripts.runCallback(page, answerCall(r, callback, error));
    };
    BridgeResponder bridge(parts_.ui, std::move(answer));
    dispatcher_->dispatch(std::move(*request), std::move(bridge), label);
}

} // namespace dovrel
