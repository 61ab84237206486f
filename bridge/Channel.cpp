// Channel delivery: direct scripts for small messages, parking and fetching for large ones.
#include "bridge/Channel.h"

#include "base/Ascii.h"
#include "base/ErrorLine.h"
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

// Carries one command's stream of messages to the page that asked for it. Channel::send puts a
// small message straight into a script; a larger one goes into the ChannelQueue, and the script
// sent instead makes the page call the fetch command, which takes the message out again. Both
// routes draw indexes from one counter shared by the channel's copies, and that counter also tells
// the page where the stream ends. A web view must have had openDocument called before anything can
// be parked for it.
constexpr std::string_view kPrefix = "__CHANNEL__:";
// Both limits are exclusive: 1023 bytes go direct, 1024 are parked. The one for bytes is lower
// because each byte is written as a decimal number, up to three digits and a comma, so 1023 bytes
// can grow to about 4 KB of script.
constexpr std::size_t kDirectBytes = 1024;
constexpr std::size_t kDirectJson = 8192;

} // namespace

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

// Replacing the whole entry also restarts its data ids at 0, so the same id can occur under two
// documents of one web view. That is why park and take compare the full page address and not just
// the label.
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

std::string channelLimitError(std::size_t limit) {
    return "channel message refused: the page has not fetched " + std::to_string(limit) +
           " bytes of earlier channel messages";
}

Result<std::optional<ParkedMessage>> ChannelQueue::park(const PageAddress& page,
                                                        ChannelMessage message,
                                                        std::atomic<std::uint64_t>& next) {
    // Measured before the message is moved into the map; take must later subtract this same
    // amount.
    const std::size_t size = sizeOf(message);
    {
        auto entries = entries_.lock();
        auto found = entries->find(page.webview);
        if (found == entries->end() || found->second.page != page) {
            return std::nullopt;
        }
        Entry& entry = found->second;
        // Testing the size first keeps the unsigned subtraction from wrapping. With a limit of 100
        // and 70 bytes parked, a message of 30 fits (70 <= 70) and one of 31 is refused (70 > 69).
        if (size <= limit_ && entry.bytes <= limit_ - size) {
            std::uint32_t id = entry.counter++;
            while (entry.parked.contains(id)) {
                id = entry.counter++; // skip ids whose messages are still waiting
            }
            entry.bytes += size;
            entry.parked.emplace(id, std::move(message));
            return ParkedMessage{.data = id, .index = next.fetch_add(1)};
        }
    }
    // The lock is already released here, so a slow report holds up no other sender or fetch.
    std::string error = channelLimitError(limit_);
    if (report_) {
        if (auto line = refusals_.note(std::string(kErrorLinePrefix) + error)) {
            report_(*line);
        }
    }
    return fail(std::move(error));
}

void ChannelQueue::flushReports() {
    if (auto line = refusals_.flush(); line && report_) {
        report_(*line);
    }
}

std::optional<ChannelMessage> ChannelQueue::take(const PageAddress& page, std::uint32_t id) {
    auto entries = entries_.lock();
    auto entry = entries->find(page.webview);
    if (entry == entries->end() || entry->second.page != page) {
        return std::nullopt;
    }
    // Extracting makes each message fetchable once and hands it over without a copy.
    auto node = entry->second.parked.extract(id);
    if (node.empty()) {
        return std::nullopt;
    }
    // Must come before the move below: a moved-from message may measure 0, and the count would
    // then stay too high until new messages were refused.
    entry->second.bytes -= sizeOf(node.mapped());
    return std::move(node.mapped());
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

// The sink and the queue are kept by reference and the sink is used once more when the last copy
// goes, so both must outlive every copy.
Channel::Channel(ChannelId id, PageAddress page, ScriptSink& sink, ChannelQueue& queue)
    : state_(std::make_shared<State>(id, std::move(page), sink, queue)) {}

Result<void> Channel::send(ChannelMessage message) {
    // The values given to fill follow the order of the names listed here.
    static const PreparedTemplate withMessage(embedded::kChannelMessageScript,
                                              {"message", "index"});
    static const PreparedTemplate bytesValue(embedded::kChannelBytesScript, {"bytes"});
    static const PreparedTemplate fetch(embedded::kChannelFetchScript,
                                        {"command", "data", "channel", "index"});
    State& s = *state_;
    if (const auto* bytes = std::get_if<Bytes>(&message); bytes && bytes->size() < kDirectBytes) {
        // Threads sharing a channel may hand over their scripts in a different order from the one
        // in which they took indexes; the index carries the order.
        const std::string index = std::to_string(s.next.fetch_add(1));
        s.sink.runCallback(
            s.page, {s.id, withMessage.fill(
                               {bytesValue.fill({json::write(nlohmann::json(*bytes))}), index})});
        return {};
    }
    if (const auto* json = std::get_if<std::string>(&message); json && json->size() < kDirectJson) {
        const std::string index = std::to_string(s.next.fetch_add(1));
        s.sink.runCallback(s.page, {s.id, withMessage.fill({*json, index})});
        return {};
    }
    // A message for a page that has gone is dropped here, not parked where nobody can fetch it.
    DOVREL_TRY_ASSIGN(const std::optional<ParkedMessage> parked,
                      s.queue.park(s.page, std::move(message), s.next));
    // Parking comes first, so the data is in place before the page is told to fetch it. With no
    // parked message the page has gone, which counts as success.
    if (parked) {
        s.sink.evaluate(s.page, fetch.fill({kChannelFetchCommand, std::to_string(parked->data),
                                            std::to_string(s.id), std::to_string(parked->index)}));
    }
    return {};
}

void Channel::notify(ChannelMessage message) {
    // A refusal has no caller to go to: the queue has reported it on standard error.
    static_cast<void>(send(std::move(message)));
}

// The counter holds the first unused index: after messages 0, 1 and 2 the page is told 3. Refused
// messages took no index, so they leave no gap.
Channel::State::~State() {
    static const PreparedTemplate end(embedded::kChannelEndScript, {"index"});
    sink.runCallback(page, {id, end.fill({std::to_string(next.load())})});
}

BridgeResponse channelFetchAnswer(ChannelMessage message) {
    if (auto* bytes = std::get_if<Bytes>(&message)) {
        return BridgeResponse::okRaw(std::move(*bytes));
    }
    // The text is already serialised; passing it through ok() would quote it again as a JSON
    // string.
    return BridgeResponse::okJsonText(std::move(std::get<std::string>(message)));
}

} // namespace dovrel

namespace dovrel {

Plugin makeChannelPlugin(const PluginDependencies& dependencies) {
    ChannelQueue& queue = dependencies.channels;
    auto fetch = [&queue](CommandCall& call) {
        const std::string* header = findHeader(call.headers, "Shell-Channel-Id");
        std::optional<ChannelId> id;
        // A missing, unprintable or non-numeric header ends in the same error.
        if (header != nullptr && isPrintableHeaderValue(*header)) {
            id = ascii::parseUnsigned32(*header);
        }
        if (!id) {
            call.responder.respond(BridgeResponse::fail("missing channel id header"));
            return;
        }
        // The page comes from the call and not from the header, so a document reaches only its own
        // messages. An id already fetched gives "data not found".
        auto message = queue.take(call.page, *id);
        if (!message) {
            call.responder.respond(BridgeResponse::fail("data not found"));
            return;
        }
        call.responder.respond(channelFetchAnswer(std::move(*message)));
    };
    // This name and "fetch" must together match kChannelFetchCommand, which send writes into its
    // script.
    return Plugin{.name = std::string(kChannelPluginName),
                  .commands = {{"fetch", Runs::OnUiThread, std::move(fetch)}}};
}

} // namespace dovrel
