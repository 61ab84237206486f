// The echo plugin.
#include "tests/support/EchoPlugin.h"

#include "base/JsonWriter.h"
#include "bridge/CommandArguments.h"
#include "bridge/PluginDependencies.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace dovrel::test {

const std::vector<std::string>& echoPluginCommands() {
    static const std::vector<std::string> commands = {"plugin:test|echo", "plugin:test|bytes",
                                                      "plugin:test|stream", "plugin:test|flood",
                                                      "plugin:test|later"};
    return commands;
}

Plugin makeEchoPlugin(const PluginDependencies& dependencies) {
    ScriptSink& scripts = dependencies.scripts;
    ChannelQueue& queue = dependencies.channels;
    auto echo = [](CommandCall& call) {
        if (const auto* bytes = std::get_if<Bytes>(&call.payload)) {
            call.respondRaw(*bytes);
        } else {
            call.respond(std::get<nlohmann::json>(call.payload));
        }
    };
    // Sends each of `messages` on `onEvent`: strings as JSON, arrays of numbers as bytes; the
    // channel ends when this call is done.
    auto stream = [&scripts, &queue](const CommandCall& call) -> Result<nlohmann::json> {
        auto channel = channelArgument(call, "onEvent", scripts, queue);
        auto messages = argument<std::vector<nlohmann::json>>(call, "messages");
        if (!channel || !messages) {
            return std::unexpected(!channel ? channel.error() : messages.error());
        }
        for (const nlohmann::json& m : *messages) {
            if (auto bytes = json::Decoder<Bytes>::decode(m)) {
                channel->send(std::move(*bytes));
            } else {
                channel->send(json::write(m));
            }
        }
        return nullptr;
    };
    // Sends `count` messages on `onEvent`: `size` bytes each when `binary`, otherwise the small
    // JSON object {"seq": n}.
    auto flood = [&scripts, &queue](const CommandCall& call) -> Result<nlohmann::json> {
        auto channel = channelArgument(call, "onEvent", scripts, queue);
        auto count = argument<std::uint32_t>(call, "count");
        auto size = argument<std::uint32_t>(call, "size");
        auto binary = argument<bool>(call, "binary");
        if (!channel || !count || !size || !binary) {
            return fail("flood needs onEvent, count, size and binary");
        }
        for (std::uint32_t n = 0; n < *count; ++n) {
            if (*binary) {
                channel->send(Bytes(*size, std::uint8_t(n)));
            } else {
                channel->send("{\"seq\":" + std::to_string(n) + "}");
            }
        }
        return nullptr;
    };
    auto bytes = [](CommandCall& call) {
        auto size = argument<std::uint32_t>(call, "size");
        if (!size) {
            call.respond(std::unexpected(size.error()));
            return;
        }
        Bytes out(*size);
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] = std::uint8_t(i & 0xFF);
        }
        call.respondRaw(std::move(out));
    };
    // Answers `value` after `ms` milliseconds (at most one second), holding a pool thread.
    auto later = [](const CommandCall& call) -> Result<nlohmann::json> {
        auto ms = argument<std::uint32_t>(call, "ms");
        auto value = argument<nlohmann::json>(call, "value");
        if (!ms || !value) {
            return fail("later needs ms and value");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(*ms, 1000u)));
        return *value;
    };
    return Plugin{.name = "test",
                  .commands = {
                      {"echo", Runs::OnUiThread, echo},
                      {"stream", Runs::OnUiThread, answering(stream)},
                      {"flood", Runs::OnUiThread, answering(flood)},
                      {"bytes", Runs::OnUiThread, bytes},
                      {"later", Runs::OnWorkerPool, answering(later)},
                  }};
}

} // namespace dovrel::test
