// Script messages in, evaluated scripts out.
#include "bridge/ScriptMessageCarrier.h"

#include "base/Ascii.h"
#include "base/JsonDecode.h"
#include "base/JsonReader.h"
#include "base/JsonWriter.h"
#include "base/Url.h"
#include "bridge/InputLimits.h"
#include "bridge/ScriptTemplate.h"

#include <algorithm>

namespace dovrel {
namespace {

// Turns a JSON message posted by the page into a BridgeRequest, and a BridgeResponse into the
// callback call that answers it. Inbound, decodeScriptMessage parses the text, checks the members
// in a fixed order and moves the payload out of the parsed document; the first failure ends it
// with an error. Outbound, answerCall picks the callback id and passes values through scriptValue,
// and callbackScript makes script text of the result. No state is kept between calls, and the
// invoke key is carried in the request, not compared here.
constexpr std::size_t kInlineLimit = 10240;
constexpr std::size_t kWrappedLimit = 1073741821;

bool validHeaderName(std::string_view name) {
    return !name.empty() && std::ranges::all_of(name, ascii::isTokenChar);
}

bool validHeaderValue(std::string_view value) {
    return std::ranges::none_of(value, [](char c) {
        // Unsigned, because a byte such as 0xC3 would be negative in a signed char and count as
        // below 0x20. Tab is the one control character let through.
        const auto b = static_cast<unsigned char>(c);
        return b == 0 || b == '\r' || b == '\n' || (b < 0x20 && b != '\t') || b == 0x7F;
    });
}

// options.headers: all of them, or none when any name or value is not a valid header.
HttpHeaders convertHeaders(const nlohmann::json& headers) {
    HttpHeaders out;
    if (!headers.is_object()) {
        return out;
    }
    for (const auto& [name, value] : headers.items()) {
        // The type test comes first because get_ref throws on a value that is not a string.
        if (!value.is_string() || !validHeaderName(name) ||
            !validHeaderValue(value.get_ref<const std::string&>())) {
            return {};
        }
        out.emplace_back(name, value.get<std::string>());
    }
    return out;
}

} // namespace

Result<BridgeRequest> decodeScriptMessage(std::string_view body, const Url& frameUrl,
                                          const PageAddress& page) {
    DOVREL_TRY_ASSIGN(auto parsed, json::readDocument(body, {.rejectDuplicateMembers = true}));
    nlohmann::json& message = parsed.value;
    if (!message.is_object()) {
        return std::unexpected(json::invalidType(message, "struct Message"));
    }

    BridgeRequest out;
    out.origin = frameUrl;
    out.page = page;
    auto member = [&](const char* name) -> const nlohmann::json* {
        auto it = message.find(name);
        return it == message.end() ? nullptr : &*it;
    };
    for (const char* required : {"cmd", "callback", "error", "payload", "__SHELL_INVOKE_KEY__"}) {
        if (member(required) == nullptr) {
            return std::unexpected(json::missingField(required));
        }
    }
    DOVREL_TRY_ASSIGN(out.command, json::Decoder<std::string>::decode(*member("cmd")));
    DOVREL_TRY_ASSIGN(out.callback, json::Decoder<std::uint32_t>::decode(*member("callback")));
    DOVREL_TRY_ASSIGN(out.error, json::Decoder<std::uint32_t>::decode(*member("error")));
    out.body = std::move(message["payload"]); // present: checked above
    // The body is the message's payload: its repeated members, with pointers relative to it.
    for (json::DuplicateMember& duplicate : parsed.duplicates) {
        if (duplicate.object == "/payload" || duplicate.object.starts_with("/payload/")) {
            duplicate.object.erase(0, std::string_view("/payload").size());
            out.duplicates.push_back(std::move(duplicate));
        }
    }
    DOVREL_TRY_ASSIGN(auto key,
                      json::Decoder<std::string>::decode(*member("__SHELL_INVOKE_KEY__")));
    out.invokeKey = std::move(key);
    if (const nlohmann::json* options = member("options");
        options != nullptr && !options->is_null()) {
        if (!options->is_object()) {
            return std::unexpected(json::invalidType(*options, "struct Options"));
        }
        if (auto headers = options->find("headers"); headers != options->end()) {
            out.headers = convertHeaders(*headers);
        }
    }
    return out;
}

std::string consoleErrorScript(const std::string& message) {
    return "console.error(" + json::write(nlohmann::json(shownText(message))) + ")";
}

std::string scriptValue(const std::string& jsonText) {
    // The size test also guards jsonText[0] against an empty text. Exactly 10240 bytes stay
    // inline; 10241 starting with `[` are wrapped.
    if (jsonText.size() > kInlineLimit && (jsonText[0] == '{' || jsonText[0] == '[')) {
        std::string wrapped;
        appendJsonParse(wrapped, jsonText);
        // Measured after escaping: n bytes with k quotes or backslashes become n + k + 14. Beyond
        // the limit the plain text is used.
        if (wrapped.size() <= kWrappedLimit) {
            return wrapped;
        }
    }
    return jsonText;
}

CallbackCall answerCall(const BridgeResponse& response, std::uint32_t callback,
                        std::uint32_t error) {
    switch (response.kind) {
    case BridgeResponse::Kind::OkJson:
        // The text becomes part of a script, where malformed JSON could be a syntax error and
        // leave both callbacks uncalled; the error callback is called instead.
        if (!nlohmann::json::accept(response.json)) {
            return {error, json::write(nlohmann::json("the command's result is not valid JSON"))};
        }
        return {callback, scriptValue(response.json)};
    case BridgeResponse::Kind::OkRaw:
        return {callback, scriptValue(json::write(nlohmann::json(response.bytes)))};
    case BridgeResponse::Kind::Error:
        return {error, scriptValue(json::write(response.error))};
    }
    return {error, "null"};
}

std::string callbackScript(const BridgeResponse& response, std::uint32_t callback,
                           std::uint32_t error) {
    return callbackCallScript(answerCall(response, callback, error));
}

} // namespace dovrel
