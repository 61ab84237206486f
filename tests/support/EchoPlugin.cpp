// The echo plugin.
#include "tests/support/EchoPlugin.h"

#include "bridge/CommandArguments.h"

namespace dovrel::test {

const std::vector<std::string>& echoPluginCommands() {
    static const std::vector<std::string> commands = {"plugin:test|echo", "plugin:test|bytes",
                                                      "plugin:test|stream", "plugin:test|flood"};
    return commands;
}

Service makeEchoPlugin() {
    return Service{
        .name = "test", .handle = [](CommandCall& call) {
            if (call.command == "echo") {
                if (const auto* bytes = std::get_if<Bytes>(&call.payload)) {
                    call.respondRaw(*bytes);
                } else {
                    call.respond(std::get<nlohmann::json>(call.payload));
                }
                return true;
            }
            if (call.command == "stream") {
                // Sends each of `messages` on `onEvent`: strings as JSON, arrays of
                // numbers as bytes; the channel ends when this call is done.
                auto channel = channelArgument(call, "onEvent");
                auto messages = argument<std::vector<nlohmann::json>>(call, "messages");
                if (!channel || !messages) {
                    call.respond(std::unexpected(!channel ? channel.error() : messages.error()));
                    return true;
                }
                for (const nlohmann::json& m : *messages) {
                    if (auto bytes = json::Decoder<Bytes>::decode(m)) {
                        channel->send(std::move(*bytes));
                    } else {
                        channel->send(
                            m.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
                    }
                }
                call.respond(nlohmann::json(nullptr));
                return true;
            }
            if (call.command == "flood") {
                // Sends `count` messages on `onEvent`: `size` bytes each when
                // `binary`, otherwise the small JSON object {"seq": n}.
                auto channel = channelArgument(call, "onEvent");
                auto count = argument<std::uint32_t>(call, "count");
                auto size = argument<std::uint32_t>(call, "size");
                auto binary = argument<bool>(call, "binary");
                if (!channel || !count || !size || !binary) {
                    call.respond(fail("flood needs onEvent, count, size and binary"));
                    return true;
                }
                for (std::uint32_t n = 0; n < *count; ++n) {
                    if (*binary) {
                        channel->send(Bytes(*size, std::uint8_t(n)));
                    } else {
                        channel->send("{\"seq\":" + std::to_string(n) + "}");
                    }
                }
                call.respond(nlohmann::json(nullptr));
                return true;
            }
            if (call.command == "bytes") {
                auto size = argument<std::uint32_t>(call, "size");
                if (!size) {
                    call.respond(std::unexpected(size.error()));
                    return true;
                }
                Bytes bytes(*size);
                for (std::size_t i = 0; i < bytes.size(); ++i) {
                    bytes[i] = std::uint8_t(i & 0xFF);
                }
                call.respondRaw(std::move(bytes));
                return true;
            }
            return false;
        }};
}

} // namespace dovrel::test
