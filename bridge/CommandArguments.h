// Thread: any. Reading a command's arguments from the call's payload, with the bridge's argument
// errors.
#pragma once

#include "base/JsonDecode.h"
#include "bridge/Channel.h"
#include "bridge/CommandCall.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace dovrel {

namespace detail {

// "invalid args `{key}` for command `{command}`: {inner}"
Error invalidArgs(std::string_view key, std::string_view command, const Error& inner);
// Rewords an error of argument `key` of `command` as invalidArgs does (for `reworded`).
inline auto asArgumentError(std::string_view key, std::string_view command) {
    return [key, command](const Error& inner) {
        return invalidArgs(key, command, inner);
    };
}

// The member for `key`, or nothing; an error for a bytes payload or an unnamed argument.
Result<const nlohmann::json*> lookupArgument(const CommandCall& call, std::string_view key,
                                             bool optional);

} // namespace detail

// A required argument found as `member` (nothing when absent) of `command`, decoded by `decode`.
template <typename T, typename Decode>
Result<T> memberArgument(std::string_view command, std::string_view key,
                         const nlohmann::json* member, Decode&& decode) {
    if (member == nullptr) {
        return std::unexpected(
            detail::invalidArgs(key, command,
                                Error{"command " + std::string(command) + " missing required key " +
                                      std::string(key)}));
    }
    return reworded(Result<T>(decode(*member)), detail::asArgumentError(key, command));
}

// A required argument: the payload member `key` decoded by `decode`.
template <typename T, typename Decode>
Result<T> argumentWith(const CommandCall& call, std::string_view key, Decode&& decode) {
    DOVREL_TRY_ASSIGN(const nlohmann::json* member,
                      reworded(detail::lookupArgument(call, key, false),
                               detail::asArgumentError(key, call.command)));
    return memberArgument<T>(call.command, key, member, std::forward<Decode>(decode));
}

// A required argument carried as the member `key` of `object` (arguments sent beside a bytes
// payload, in a header), with the same errors as a payload member.
template <typename T>
Result<T> memberArgument(const CommandCall& call, const nlohmann::json& object,
                         std::string_view key) {
    return memberArgument<T>(call.command, key, json::member(object, key),
                             json::Decoder<T>::decode);
}

// Fails, in the words of an argument error, when an object inside argument `key` repeated a
// member: for records whose decoders refuse a field given twice (nested objects keep the last
// one, as JSON.parse does, and most arguments accept that). Inside the member `freeForm` of
// the record (free-form JSON of the page's own, no record), a repeated member is the page's and
// keeps the last one as anywhere else.
Result<void> noRepeatedMembers(const CommandCall& call, std::string_view key,
                               std::string_view freeForm = {});

// A required argument: the payload member `key` decoded as T.
template <typename T>
Result<T> argument(const CommandCall& call, std::string_view key) {
    return argumentWith<T>(call, key, json::Decoder<T>::decode);
}

// An optional argument: absent, or JSON null, is nothing.
template <typename T>
Result<std::optional<T>> optionalArgument(const CommandCall& call, std::string_view key) {
    const auto wrong = detail::asArgumentError(key, call.command);
    DOVREL_TRY_ASSIGN(const nlohmann::json* member,
                      reworded(detail::lookupArgument(call, key, true), wrong));
    if (member == nullptr || member->is_null()) {
        return std::optional<T>();
    }
    DOVREL_TRY_ASSIGN(T decoded, reworded(json::Decoder<T>::decode(*member), wrong));
    return std::optional<T>(std::move(decoded));
}

// A channel argument, bound to the calling page; its messages go out through `scripts`, large
// ones parked in `queue`.
Result<Channel> channelArgument(const CommandCall& call, std::string_view key, ScriptSink& scripts,
                                ChannelQueue& queue);

} // namespace dovrel
