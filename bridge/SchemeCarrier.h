// Thread: any. The custom-scheme carrier: `ipc` requests decoded into bridge requests, answers
// written as HTTP responses; and the application's own `shell` scheme.
#pragma once

#include "base/Error.h"
#include "base/UrlCache.h"
#include "bridge/BridgeRequest.h"
#include "platform/NativeWebView.h"

#include <functional>
#include <string>
#include <string_view>
#include <variant>

namespace dovrel {

// Every answer of the carrier carries these.
void addCorsHeaders(SchemeResponse& response);

SchemeResponse plainTextAnswer(int status, std::string body);

// The answer to a request whose web view is not there (any more).
SchemeResponse webviewGoneAnswer();

// The checks of an `ipc` request in their order; the first failure is its message. The request's
// address and its Origin header are parsed through `urls`.
Result<BridgeRequest> decodeSchemeRequest(SchemeRequest request, const PageAddress& page,
                                          UrlCache& urls);

// A request that carries a key other than this launch's: the bridge answers nothing, and the
// carrier ends the exchange as a failed load, so that the engine does not keep it (and its body)
// until the page goes.
struct ForeignKey {};
using KeyCheck = std::function<bool(std::string_view key)>;
using SchemeReceived = std::variant<SchemeResponse, BridgeRequest, ForeignKey>;

// Method and web-view checks, then decoding with the key compared by `acceptsKey` before the
// body is parsed: an immediate answer, a request to dispatch, or a foreign key.
SchemeReceived receiveIpcRequest(SchemeRequest request, const PageAddress& page, bool webviewExists,
                                 UrlCache& urls, const KeyCheck& acceptsKey);

// The HTTP answer of a bridge response: status 200, Shell-Response ok or error.
SchemeResponse schemeAnswer(BridgeResponse response);

// A `shell://localhost/...` request: the normalised asset path, looked up by `lookup`.
std::string normalizedAssetPath(const std::string& url);
SchemeResponse assetNotFoundAnswer(const std::string& path, const std::string& allowOrigin);

} // namespace dovrel
