// Thread: see each member. The native half of the page's notifications: the action types and
// listeners pages register, and the delivery of a notification with, when a page listens, the
// user's answer sent back to it.
#pragma once

#include "base/Guarded.h"
#include "bridge/Channel.h"
#include "commands/notification/NotificationOptions.h"
#include "platform/NotificationCenter.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace dovrel {

class UiHandOff;
struct AppIdentity;

// Texts the shell hands to the desktop are cut at these lengths (bytes, at a character
// boundary): longer ones are an abuse, and notification services show a few lines at most.
inline constexpr std::size_t kMaxNotificationTitle = 1024;
inline constexpr std::size_t kMaxNotificationBody = 16 * 1024;
inline constexpr std::size_t kMaxActionTitle = 256;
// At most this many listeners are registered at once; a page that adds more gets an error.
inline constexpr std::size_t kMaxNotificationListeners = 1024;
// At most this many action types are registered; a registration that would pass it is refused
// whole (the registry lasts as long as the process).
inline constexpr std::size_t kMaxNotificationActionTypes = 1024;
// Each type holds at most this many actions, and every text it keeps (its id, an action's id,
// title and input texts, the hidden-previews placeholder) at most kMaxActionText bytes: the
// registry lasts as long as the process, so a registration past them is refused whole.
inline constexpr std::size_t kMaxActionsPerType = 16;
inline constexpr std::size_t kMaxActionText = 256;

// Made with std::make_shared: work handed to the UI thread and the notification centre holds it
// weakly, so an answer that comes after the service has gone reaches nothing.
class NotificationService : public std::enable_shared_from_this<NotificationService> {
public:
    NotificationService(const AppIdentity& identity, UiHandOff& ui, NotificationCenter& center,
                        const ChannelQueue& documents);

    // Thread: any. Builds the request and hands it to the notification centre on the UI thread;
    // with an "actionPerformed" listener registered it is tracked, and a click on its body or
    // one of its buttons reaches every such listener.
    void notify(NotificationOptions options);

    // Thread: any. The action types, by id; a later registration of an id replaces it.
    Result<void> registerActionTypes(std::vector<NotificationActionType> types);

    // Thread: any. Listeners of pages whose document has gone are dropped here first: their
    // channels can reach nothing, and a page reloading in a loop must not fill the list.
    Result<void> registerListener(std::string event, Channel channel);
    // Thread: any. Removes every entry with this event and channel id.
    void removeListener(const std::string& event, ChannelId channelId);
    std::size_t listenerCount() const { return listeners_.lock()->size(); }

private:
    struct Listener {
        std::string event;
        Channel channel;
    };

    // Thread: UI. Sends the user's answer to every "actionPerformed" listener of a page still
    // shown.
    void report(const DeliveryOutcome& outcome, const nlohmann::json& notification);
    bool isCurrent(const Channel& channel) const;

    const AppIdentity& identity_;
    UiHandOff& ui_;
    NotificationCenter& center_;
    const ChannelQueue& documents_; // which document each web view shows
    Guarded<std::map<std::string, NotificationActionType>> actionTypes_;
    Guarded<std::vector<Listener>> listeners_;
};

} // namespace dovrel
