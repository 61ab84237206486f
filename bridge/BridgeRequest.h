// Thread: any. One page-to-native call and its answer.
#pragma once

#include "base/JsonReader.h"
#include "base/JsonWriter.h"
#include "base/Url.h"
#include "bridge/PageAddress.h"
#include "platform/NativeWebView.h"

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace dovrel {

using Bytes = std::vector<std::uint8_t>;
// A command's arguments: a JSON value, or raw bytes (octet-stream requests).
using Payload = std::variant<nlohmann::json, Bytes>;

struct BridgeRequest {
    std::string command;
    std::uint32_t callback = 0;
    std::uint32_t error = 0;
    Url origin;
    Payload body;
    HttpHeaders headers;
    std::string invokeKey;
    PageAddress page; // the web view (by label) and document that sent it
    // Members repeated in the JSON body's nested objects, pointers relative to the body.
    std::vector<json::DuplicateMember> duplicates;
    // Whether the sending document was, when the request arrived, the web view's committed
    // main-frame document and a local page (as the UI process saw it commit). A local origin is
    // granted only then: the origin itself is what the web process, which runs any site's code,
    // says of the calling frame.
    bool mainFrameLocal = false;
};

struct BridgeResponse {
    enum class Kind { OkJson, OkRaw, Error };
    Kind kind = Kind::OkJson;
    std::string json;     // OkJson: serialised JSON text
    Bytes bytes;          // OkRaw
    nlohmann::json error; // Error: most often a string holding the message

    static BridgeResponse ok(const nlohmann::json& value) {
        return {Kind::OkJson, json::write(value), {}, nullptr};
    }
    static BridgeResponse okJsonText(std::string text) {
        return {Kind::OkJson, std::move(text), {}, nullptr};
    }
    static BridgeResponse okRaw(Bytes bytes) {
        return {Kind::OkRaw, {}, std::move(bytes), nullptr};
    }
    static BridgeResponse fail(nlohmann::json error) {
        return {Kind::Error, {}, {}, std::move(error)};
    }
};

} // namespace dovrel
