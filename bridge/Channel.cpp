// Channel delivery: direct scripts for small messages, parking and fetching for large ones.
#include "bridge/Channel.h"

#include "base/Ascii.h"
#include "base/JsonWriter.h"
#include "bridge/CommandCall.h"
#include "bridge/HttpHeaders.h"
#include "bridge/PageScripts.h"
#include "bridge/Plugin.h"
#include "bridge/PluginDependencies.h"
#include "bridge/ScriptTemplate.h"

#include <algorithm>
#include <charconv>
#include <nlohmann/json.hpp>

namespace dovrel {
namespace {

// Carries a command's messages to the page that created the channel. `send` numbers each message,
// then either puts it into a callback script or parks it in the `ChannelQueue` and has the page
// fetch it by data id; the plugin's `fetch` handler takes it out again and answers with it. The
// queue keeps one document per web view, so `openDocument` has to run for a page before `park` or
// `take` accepts it.
constexpr std::string_view kPrefix = "__CHANNEL__:";
// Both limits are exclusive: 1023 bytes go into the script and 1024 are parked, and for JSON text
// the edge lies between 8191 and 8192.
constexpr std::size_t kDirectBytes = 1024;
constexpr std::size_t kDirectJson = 8192;

} // namespace

// Only the text after the prefix is parsed, so `__CHANNEL__:7` gives 7. Both failures share one
// error, which quotes the whole text.
Result<ChannelId> parseChannelArgument(std::string_view text) {
    auto refuse = [&] {
        return fail("invalid channel value `" + std::string(text) +
                    "`, expected a string in the `__CHANNEL__:ID` format");
    };
    if (!text.starts_with(kPrefix)) {
        return refuse();
    }
    const std::optional<ChannelId> id = ascii::parseUnsigned32(text.substr(kPrefix.size()));
    if (!id) {
        return refuse();
    }
    return *id;
}

std::size_t ChannelQueue::sizeOf(const ChannelMessage& message) {
    return std::visit([](const auto& m) { return m.size(); }, message);
}

// The whole entry is replaced, so data ids start at 0 again and may repeat those of the earlier
// document; the page comparison in `take` tells them apart.
void ChannelQueue::openDocument(const PageAddress& page) {
    Entry fresh;
    fresh.page = page;
    (*entries_.lock())[page.webview] = std::move(fresh);
}

bool ChannelQueue::isOpen(const PageAddress& page) const {
    auto entries = entries_.lock();
    auto found = entries->find(page.webview);
    return found != entries->end() && found->second.page == page;
}

std::optional<std::uint32_t> ChannelQueue::park(const PageAddress& page, ChannelMessage message) {
    auto entries = entries_.lock();
    auto found = entries->find(page.webview);
    if (found == entries->end() || found->second.page != page) {
        return std::nullopt;
    }
    Entry& entry = found->second;
    std::uint32_t id = entry.counter++;
    // The 32-bit counter wraps to 0 after 4294967295, which is how it can meet an id that is still
    // parked.
    while (entry.parked.contains(id)) {
        id = entry.counter++; // skip ids whose messages are still waiting
    }
    const std::size_t size = sizeOf(message);
    // Over the limit, the oldest waiting messages go first.
    while (entry.bytes + size > limit_ && !entry.age.empty()) {
        // With a limit of 100, waiting messages of 60 and 30 and a new one of 50, dropping the 60
        // is enough, as 30 + 50 fits. With nothing left to drop the loop ends, and the new message
        // is stored whatever its size.
        auto oldest = entry.parked.find(entry.age.begin()->second);
        entry.bytes -= sizeOf(oldest->second.message);
        entry.parked.erase(oldest);
        entry.age.erase(entry.age.begin());
    }
    const std::uint64_t sequence = entry.sequence++;
    entry.bytes += size;
    entry.age.emplace(sequence, id);
    entry.parked.emplace(id, Parked{std::move(message), sequence});
    return id;
}

std::optional<ChannelMessage> ChannelQueue::take(const PageAddress& page, std::uint32_t id) {
    auto entries = entries_.lock();
    auto entry = entries->find(page.webview);
    if (entry == entries->end() || entry->second.page != page) {
        return std::nullopt;
    }
    auto it = entry->second.parked.find(id);
    if (it == entry->second.parked.end()) {
        return std::nullopt;
    }
    ChannelMessage message = std::move(it->second.message);
    // `age`, `bytes` and `parked` must change together: `park` looks up the ids it finds in `age`
    // and uses the result without checking it.
    entry->second.age.erase(it->second.sequence);
    entry->second.bytes -= sizeOf(message);
    entry->second.parked.erase(it);
    return message;
}

void ChannelQueue::dropWebview(const std::string& webview) {
    entries_.lock()->erase(webview);
}

std::size_t ChannelQueue::parkedBytes() const {
    std::size_t total = 0;
    for (const auto& [webview, entry] : *entries_.lock()) {
        total += entry.bytes;
    }
    return total;
}

// The sink and the queue are held by reference, so both must outlive the last copy of the channel.
Channel::Channel(ChannelId id, PageAddress page, ScriptSink& sink, ChannelQueue& queue)
    : state_(std::make_shared<State>(id, std::move(page), sink, queue)) {}

void Channel::send(ChannelMessage message) {
    static const PreparedTemplate withMessage(embedded::kChannelMessageScript,
                                              {"message", "index"});
    static const PreparedTemplate bytesValue(embedded::kChannelBytesScript, {"bytes"});
    static const PreparedTemplate fetch(embedded::kChannelFetchScript,
                                        {"command", "data", "channel", "index"});
    State& s = *state_;
    // The index is taken before the route is chosen, so all messages share one sequence. A parked
    // message can reach the page after a later small one, and the index still tells their order.
    const std::string index = std::to_string(s.next.fetch_add(1));
    if (const auto* bytes = std::get_if<Bytes>(&message); bytes && bytes->size() < kDirectBytes) {
        s.sink.runCallback(
            s.page, {s.id, withMessage.fill(
                               {bytesValue.fill({json::write(nlohmann::json(*bytes))}), index})});
        return;
    }
    if (const auto* json = std::get_if<std::string>(&message); json && json->size() < kDirectJson) {
        // The text goes into the script as it is, so the caller has to pass valid JSON.
        s.sink.runCallback(s.page, {s.id, withMessage.fill({*json, index})});
        return;
    }
    // A message for a page that has gone is dropped here, not parked where nobody can fetch it.
    const std::optional<std::uint32_t> data = s.queue.park(s.page, std::move(message));
    if (!data) {
        return;
    }
    s.sink.evaluate(s.page, fetch.fill({kChannelFetchCommand, std::to_string(*data),
                                        std::to_string(s.id), index}));
}

// Runs on whichever thread drops the last copy. `next` then equals the number of indexes given
// out: after messages 0, 1 and 2 the end script carries 3.
Channel::State::~State() {
    static const PreparedTemplate end(embedded::kChannelEndScript, {"index"});
    sink.runCallback(page, {id, end.fill({std::to_string(next.load())})});
}

BridgeResponse channelFetchAnswer(ChannelMessage message) {
    if (auto* bytes = std::get_if<Bytes>(&message)) {
        return BridgeResponse::okRaw(std::move(*bytes));
    }
    return BridgeResponse::okJsonText(std::move(std::get<std::string>(message)));
}

} // namespace dovrel

namespace dovrel {

Plugin makeChannelPlugin(const PluginDependencies& dependencies) {
    ChannelQueue& queue = dependencies.channels;
    auto fetch = [&queue](CommandCall& call) {
        const std::string* header = findHeader(call.headers, "Shell-Channel-Id");
        std::optional<ChannelId> id;
        if (header != nullptr && isPrintableHeaderValue(*header)) {
            id = ascii::parseUnsigned32(*header);
        }
        if (!id) {
            call.responder.respond(BridgeResponse::fail("missing channel id header"));
            return;
        }
        // The dispatcher lets this command through without a grant, so the match on the caller's
        // own page is what limits it to that page's data. Taking also removes the message: a
        // second fetch of the same id gets `data not found`.
        auto message = queue.take(call.page, *id);
        if (!message) {
            call.responder.respond(BridgeResponse::fail("data not found"));
            return;
        }
        call.responder.respond(channelFetchAnswer(std::move(*message)));
    };
    return Plugin{.name = std::string(kChannelPluginName),
                  .commands = {{"fetch", Runs::OnUiThread, std::move(fetch)}}};
}

} // namespace dovrel
