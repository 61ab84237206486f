// The echo plugin.
#include "tests/support/EchoPlugin.h"

#include "base/JsonWriter.h"
#include "bridge/CommandArguments.h"
#include "bridge/PluginDependencies.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace dovrel::test {
namespace {

// Calls answered when their time comes, by a thread of their own. Calls still waiting when this
// goes are dropped unanswered, as the application drops work left when its loop ends.
class LateAnswers {
public:
    using Clock = std::chrono::steady_clock;
    LateAnswers() : thread_([this](std::stop_token stop) { run(stop); }) {}

    void add(Clock::duration delay, CommandCall call, nlohmann::json value) {
        {
            std::lock_guard lock(mutex_);
            pending_.emplace(Clock::now() + delay, Pending{std::move(call), std::move(value)});
        }
        wake_.notify_all();
    }

private:
    struct Pending {
        CommandCall call;
        nlohmann::json value;
    };
    void run(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        while (!stop.stop_requested()) {
            if (pending_.empty()) {
                wake_.wait(lock, stop, [&] { return !pending_.empty(); });
                continue;
            }
            const Clock::time_point due = pending_.begin()->first;
            if (Clock::now() < due) {
                wake_.wait_until(lock, stop, due, [&] { return pending_.begin()->first < due; });
                continue;
            }
            auto node = pending_.extract(pending_.begin());
            lock.unlock();
            node.mapped().call.respond(std::move(node.mapped().value));
            lock.lock();
        }
    }

    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::multimap<Clock::time_point, Pending> pending_;
    std::jthread thread_; // last: it stops and is joined before the rest goes
};

} // namespace

const std::vector<std::string>& echoPluginCommands() {
    static const std::vector<std::string> commands = {
        "plugin:test|echo",  "plugin:test|bytes",   "plugin:test|stream",   "plugin:test|flood",
        "plugin:test|later", "plugin:test|headers", "plugin:test|json_text"};
    return commands;
}

Plugin makeEchoPlugin(const PluginDependencies& dependencies) {
    ScriptSink& scripts = dependencies.scripts;
    ChannelQueue& queue = dependencies.channels;
    auto echo = [](CommandCall& call) {
        if (auto* bytes = std::get_if<Bytes>(&call.payload)) {
            call.respondRaw(std::move(*bytes));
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
                DOVREL_TRY(channel->send(std::move(*bytes)));
            } else {
                DOVREL_TRY(channel->send(json::write(m)));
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
                DOVREL_TRY(channel->send(Bytes(*size, std::uint8_t(n))));
            } else {
                DOVREL_TRY(channel->send("{\"seq\":" + std::to_string(n) + "}"));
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
        // 0, 1, ..., 255, 0, 1, ...: copied from a run of periods written once.
        static const auto period = [] {
            std::array<std::uint8_t, 4096> bytes{};
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                bytes[i] = std::uint8_t(i);
            }
            return bytes;
        }();
        Bytes out;
        out.reserve(*size);
        while (out.size() < *size) {
            const std::size_t n = std::min(period.size(), std::size_t(*size) - out.size());
            out.insert(out.end(), period.begin(), period.begin() + std::ptrdiff_t(n));
        }
        call.respondRaw(std::move(out));
    };
    // Answers `value` after `ms` milliseconds (at most ten seconds), holding no thread meanwhile.
    auto lateAnswers = std::make_shared<LateAnswers>();
    auto later = [lateAnswers](CommandCall& call) {
        auto ms = argument<std::uint32_t>(call, "ms");
        auto value = argument<nlohmann::json>(call, "value");
        if (!ms || !value) {
            call.respond(fail("later needs ms and value"));
            return;
        }
        lateAnswers->add(std::chrono::milliseconds(std::min(*ms, 10000u)), std::move(call),
                         std::move(*value));
    };
    // Answers the request's headers, as [name, value] pairs in the order received.
    auto headers = [](CommandCall& call) {
        nlohmann::json pairs = nlohmann::json::array();
        for (const auto& [name, value] : call.headers) {
            pairs.push_back({name, value});
        }
        call.respond(std::move(pairs));
    };
    // Answers `text` as the JSON text of a success, unchecked: an answer a page may be unable to
    // parse.
    auto jsonText = [](CommandCall& call) {
        auto text = argument<std::string>(call, "text");
        if (!text) {
            call.respond(std::unexpected(text.error()));
            return;
        }
        call.responder.respond(BridgeResponse::okJsonText(std::move(*text)));
    };
    return Plugin{.name = "test",
                  .commands = {
                      {"echo", Runs::OnUiThread, echo},
                      {"stream", Runs::OnUiThread, answering(stream)},
                      {"flood", Runs::OnUiThread, answering(flood)},
                      {"bytes", Runs::OnUiThread, bytes},
                      {"later", Runs::OnUiThread, later},
                      {"headers", Runs::OnUiThread, headers},
                      {"json_text", Runs::OnUiThread, jsonText},
                  }};
}

} // namespace dovrel::test
