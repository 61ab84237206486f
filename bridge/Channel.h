// Channels: a command streams ordered messages to the page that created the channel. Small
// messages travel inside an evaluated script; large ones are parked per web view and fetched
// by the page through `plugin:__SHELL_CHANNEL__|fetch`.
#pragma once

#include "base/Error.h"
#include "base/Guarded.h"
#include "bridge/BridgeRequest.h"
#include "bridge/ScriptSink.h"

#include <atomic>
#include <cstdint>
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

// Thread: any. Parked messages per web-view label, under one lock. They belong to the document that
// the web view shows: when another one commits they go, since no later page may fetch them. A web
// view holds at most `limit` bytes of parked data: a page that stops fetching loses its oldest
// messages rather than the process growing without bound.
class ChannelQueue {
public:
    static constexpr std::size_t kDefaultLimit = 64 << 20;
    explicit ChannelQueue(std::size_t limit = kDefaultLimit) : limit_(limit) {}

    // `page` is now the document of its web view; what was parked for the earlier one goes.
    void openDocument(const PageAddress& page);
    // Stores `message` under a fresh data id of `page` and returns the id; nothing when `page` is
    // not its web view's document (the web view has gone, or shows another page).
    std::optional<std::uint32_t> park(const PageAddress& page, ChannelMessage message);
    // Whether `page` is the document its web view shows.
    bool isOpen(const PageAddress& page) const;
    // Removes and returns the message parked under `id` for `page`.
    std::optional<ChannelMessage> take(const PageAddress& page, std::uint32_t id);
    // Drops everything parked for a web view that is gone.
    void dropWebview(const std::string& webview);
    // Bytes parked over every web view (what a test checks is back to nothing).
    std::size_t parkedBytes() const;

private:
    struct Parked {
        ChannelMessage message;
        std::uint64_t sequence; // order of parking, for dropping the oldest
    };
    struct Entry {
        PageAddress page;
        std::uint32_t counter = 0;
        std::uint64_t sequence = 0;
        std::map<std::uint32_t, Parked> parked;     // by data id
        std::map<std::uint64_t, std::uint32_t> age; // sequence -> data id, oldest first
        std::size_t bytes = 0;
    };
    static std::size_t sizeOf(const ChannelMessage& message);

    const std::size_t limit_;
    Guarded<std::unordered_map<std::string, Entry>> entries_; // by web-view label
};

// Thread: any. A handle on one channel, bound to the page that created it. Copies share the index
// counter; when the last one goes, the page is told that the channel has ended.
class Channel {
public:
    Channel(ChannelId id, PageAddress page, ScriptSink& sink, ChannelQueue& queue);

    ChannelId id() const { return state_->id; }
    // The page the channel delivers to.
    const PageAddress& page() const { return state_->page; }
    void send(ChannelMessage message);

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
