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

// What the main frame of the sending web view showed when a request arrived, as the UI process
// saw its document commit: the request's own document (never an earlier or a pending one) and
// a local page, or a page of the product's hosts that the access table trusts, or anything else
// (another site, another document).
enum class MainFrameShows { Other, ProductPage, LocalPage };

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
    // What the main frame showed. The origin itself is what the web process, which runs any
    // site's code, says of the calling frame: a local origin is granted only under a local page,
    // any other only under a page of the product's.
    MainFrameShows mainFrame = MainFrameShows::Other;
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
