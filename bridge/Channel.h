// Channels: a command streams ordered messages to the page that created the channel. Small
// messages travel inside an evaluated script; large ones are parked per web view and fetched
// by the page through `plugin:__SHELL_CHANNEL__|fetch`.
#pragma once

#include "base/Error.h"
#include "base/Guarded.h"
#include "base/ThrottledLine.h"
#include "bridge/BridgeRequest.h"
#include "bridge/ScriptSink.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

namespace dovrel {

using ChannelId = std::uint32_t;

// The channel plugin, and its command that fetches parked data: the one command that passes the
// access gate from any page.
inline constexpr std::string_view kChannelPluginName = "__SHELL_CHANNEL__";
inline constexpr std::string_view kChannelFetchCommand = "plugin:__SHELL_CHANNEL__|fetch";
static_assert(kChannelFetchCommand.substr(7, kChannelPluginName.size()) == kChannelPluginName);

// A message: a JSON text or a byte string.
using ChannelMessage = std::variant<std::string, Bytes>;

// "__CHANNEL__:<u32>" (one leading "+" allowed) to its id, or the channel argument error.
Result<ChannelId> parseChannelArgument(std::string_view text);

// Where a parked message waits: its data id, and the index it was given on its channel.
struct ParkedMessage {
    std::uint32_t data = 0;
    std::uint64_t index = 0;
    friend bool operator==(const ParkedMessage&, const ParkedMessage&) = default;
};

// Thread: any. Parked messages per web-view label, under one lock. They belong to the document that
// the web view shows: when another one commits they go, since no later page may fetch them. A web
// view holds at most `limit` bytes of parked data: past it a new message is refused (its sender
// is told, and the refusal is reported), so a page that stops fetching cannot grow the process
// without bound, and no message the page was told to fetch is ever dropped.
class ChannelQueue {
public:
    static constexpr std::size_t kDefaultLimit = 64 << 20;
    // Writes one line (any thread); refusals are reported through it at most once a second.
    using Report = std::function<void(std::string_view line)>;
    explicit ChannelQueue(std::size_t limit = kDefaultLimit, Report report = nullptr)
        : limit_(limit), report_(std::move(report)) {}

    // `page` is now the document of its web view; what was parked for the earlier one goes.
    void openDocument(const PageAddress& page);
    // Stores `message` under a fresh data id of `page`, and only then takes its index from `next`
    // (its channel's counter), under the queue's lock: a refused message takes no index, so the
    // page never waits for an index that will not come. Nothing when `page` is not its web view's
    // document (the message is dropped: nobody could fetch it); an error, with nothing parked,
    // when the web view's parked messages would pass the limit.
    Result<std::optional<ParkedMessage>> park(const PageAddress& page, ChannelMessage message,
                                              std::atomic<std::uint64_t>& next);
    // Whether `page` is the document its web view shows.
    bool isOpen(const PageAddress& page) const;
    // Removes and returns the message parked under `id` for `page`.
    std::optional<ChannelMessage> take(const PageAddress& page, std::uint32_t id);
    // Drops everything parked for a web view that is gone.
    void dropWebview(const std::string& webview);
    // Bytes parked over every web view (what a test checks is back to nothing).
    std::size_t parkedBytes() const;
    // Writes what the throttled report of refusals still holds: the program is ending.
    void flushReports();

private:
    struct Entry {
        PageAddress page;
        std::uint32_t counter = 0;
        std::map<std::uint32_t, ChannelMessage> parked; // by data id
        std::size_t bytes = 0;
    };
    static std::size_t sizeOf(const ChannelMessage& message);

    const std::size_t limit_;
    const Report report_;
    ThrottledLine refusals_;
    Guarded<std::unordered_map<std::string, Entry>> entries_; // by web-view label
};

// The refusal of a message past a web view's limit of parked bytes.
std::string channelLimitError(std::size_t limit);

// Thread: any. A handle on one channel, bound to the page that created it. Copies share the index
// counter; when the last one goes, the page is told that the channel has ended.
class Channel {
public:
    Channel(ChannelId id, PageAddress page, ScriptSink& sink, ChannelQueue& queue);

    ChannelId id() const { return state_->id; }
    // The page the channel delivers to.
    const PageAddress& page() const { return state_->page; }
    // Delivers `message` (dropped when the page has gone). Fails when it would be parked past
    // its web view's limit: it is then not sent, and later messages still arrive.
    [[nodiscard]] Result<void> send(ChannelMessage message);
    // `send` for a sender with no caller to tell (a click, a notification's action): a refused
    // message is reported by its queue and goes, and later messages still arrive.
    void notify(ChannelMessage message);

private:
    struct State {
        ChannelId id;
        PageAddress page;
        ScriptSink& sink;
        ChannelQueue& queue;
        std::atomic<std::uint64_t> next{0};
        ~State();
    };
    std::shared_ptr<State> state_;
};

// The fetch command's answer for a parked message (taken from the queue: its bytes move into the
// answer).
BridgeResponse channelFetchAnswer(ChannelMessage message);

struct Plugin;
struct PluginDependencies;
// The channel plugin: `fetch` answers the parked message named by the request's Shell-Channel-Id
// header.
Plugin makeChannelPlugin(const PluginDependencies& dependencies);

} // namespace dovrel
