// Argument lookup and the invalid-args wrapper.
#include "bridge/CommandArguments.h"

#include "base/JsonWriter.h"

namespace dovrel {

// Turns command results into bridge answers and finds the arguments a handler asks for. A failed
// result keeps only its description, which becomes the page's error text. Lookup returns a pointer
// into the call's own payload, and the header's templates decode it and wrap failures through
// `invalidArgs`, so the page reads which argument of which command was wrong.
void CommandCall::respond(Result<nlohmann::json> result) {
    if (result) {
        responder.respond(BridgeResponse::ok(*result));
    } else {
        responder.respond(BridgeResponse::fail(result.error().description));
    }
}

void CommandCall::respondOrdered(Result<nlohmann::ordered_json> result) {
    if (result) {
        // Written to text here because `nlohmann::json` sorts members by name, so a conversion to
        // it would lose the written order.
        responder.respond(BridgeResponse::okJsonText(json::write(*result)));
    } else {
        responder.respond(BridgeResponse::fail(result.error().description));
    }
}

Result<Channel> channelArgument(const CommandCall& call, std::string_view key, ScriptSink& scripts,
                                ChannelQueue& queue) {
    // The channel text is the argument's value: its error is a decoding error of the argument.
    DOVREL_TRY_ASSIGN(
        const ChannelId id,
        argumentWith<ChannelId>(call, key, [](const nlohmann::json& value) -> Result<ChannelId> {
            DOVREL_TRY_ASSIGN(const std::string text, json::Decoder<std::string>::decode(value));
            return parseChannelArgument(text);
        }));
    return Channel(id, call.page, scripts, queue);
}

Result<void> noRepeatedMembers(const CommandCall& call, std::string_view key,
                               std::string_view freeForm) {
    // With key `options` and free form `data`, the roots are `/options` and `/options/data`.
    const std::string prefix = "/" + std::string(key);
    const std::string free =
        freeForm.empty() ? std::string() : prefix + "/" + std::string(freeForm);
    const auto within = [](const std::string& object, const std::string& root) {
        // The added slash stops `/options2` from counting as inside `/options`.
        return object == root || object.starts_with(root + "/");
    };
    for (const json::DuplicateMember& duplicate : call.duplicates) {
        // Tested first, since a path inside the free-form member also lies within the argument's
        // prefix.
        if (!free.empty() && within(duplicate.object, free)) {
            continue;
        }
        if (within(duplicate.object, prefix)) {
            return std::unexpected(
                detail::invalidArgs(key, call.command, json::duplicateField(duplicate.name)));
        }
    }
    return {};
}

namespace detail {

Error invalidArgs(std::string_view key, std::string_view command, const Error& inner) {
    return Error{"invalid args `" + std::string(key) + "` for command `" + std::string(command) +
                 "`: " + inner.description};
}

Result<const nlohmann::json*> lookupArgument(const CommandCall& call, std::string_view key,
                                             bool optional) {
    if (key.empty()) {
        // Decided before the payload is looked at, so an unnamed optional argument is absent even
        // for a bytes payload.
        if (optional) {
            return nullptr;
        }
        return fail("command " + call.command +
                    " has an argument with no name with a non-optional value");
    }
    const auto* payload = std::get_if<nlohmann::json>(&call.payload);
    if (payload == nullptr) {
        return fail("command " + call.command + " expected a value for key " + std::string(key) +
                    " but the IPC call used a bytes payload");
    }
    // An array, string or null payload has no members, so the argument counts as absent here and
    // `memberArgument` reports the missing key.
    if (!payload->is_object()) {
        return nullptr;
    }
    auto it = payload->find(key);
    return it == payload->end() ? nullptr : &*it;
}

} // namespace detail
} // namespace dovrel
