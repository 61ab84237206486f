// Thread: any. The custom-scheme carrier: `ipc` requests decoded into bridge requests, answers
// written as HTTP responses; and the application's own `shell` scheme.
#pragma once

#include "base/Error.h"
#include "base/UrlCache.h"
#include "bridge/BridgeRequest.h"
#include "platform/NativeWebView.h"

#include <string>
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

// Method and web-view checks, then decoding: an immediate answer, or a request to dispatch.
std::variant<SchemeResponse, BridgeRequest> receiveIpcRequest(SchemeRequest request,
                                                              const PageAddress& page,
                                                              bool webviewExists, UrlCache& urls);

// The HTTP answer of a bridge response: status 200, Shell-Response ok or error.
SchemeResponse schemeAnswer(BridgeResponse response);

// A `shell://localhost/...` request: the normalised asset path, looked up by `lookup`.
std::string normalizedAssetPath(const std::string& url);
SchemeResponse assetNotFoundAnswer(const std::string& path, const std::string& allowOrigin);

} // namespace dovrel
