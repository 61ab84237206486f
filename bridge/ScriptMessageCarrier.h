// Thread: any. The script-message carrier: a JSON message posted by the page, decoded into a bridge
// request, and answers delivered as evaluated `runCallback` scripts.
#pragma once

#include "base/Error.h"
#include "bridge/BridgeRequest.h"
#include "bridge/ScriptSink.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dovrel {

// The message's members; the first fault is the error ("missing field `cmd`", ...).
Result<BridgeRequest> decodeScriptMessage(std::string_view body, const Url& frameUrl,
                                          const PageAddress& page);

// The script that reports a message that did not decode: console.error("<message>"), the
// message cut to kMaxShownText bytes and its length.
std::string consoleErrorScript(const std::string& message);

// The callback call that settles the page's promise for `response`, and its script.
CallbackCall answerCall(const BridgeResponse& response, std::uint32_t callback,
                        std::uint32_t error);
std::string callbackScript(const BridgeResponse& response, std::uint32_t callback,
                           std::uint32_t error);

// The script expression for a JSON text: large objects and arrays go through JSON.parse.
std::string scriptValue(const std::string& jsonText);

} // namespace dovrel
