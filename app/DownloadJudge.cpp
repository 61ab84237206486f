// Downloads matched to what started them.
#include "app/DownloadJudge.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace dovrel {
namespace {

// Decides which downloads may be saved by matching a hash of each URL against a short memory of
// earlier events. Navigations are recorded first, responses are judged against them, and a
// starting download is checked against the allowed responses, then the navigations, then the
// context menu. Navigation records stay for later lookups, while the permission of a response or
// of the menu is used up.
std::size_t hashOf(std::string_view url) {
    return std::hash<std::string_view>{}(url);
}

template <typename T>
void remember(std::deque<T>& seen, T entry) {
    seen.push_back(std::move(entry));
    if (seen.size() > DownloadJudge::kRemembered) {
        seen.pop_front();
    }
}

} // namespace

// Searches from the newest record back, so a later navigation without a click hides an earlier
// clicked one to the same URL.
const DownloadJudge::Seen* DownloadJudge::latest(std::size_t url) const {
    const auto found =
        std::ranges::find(navigations_.rbegin(), navigations_.rend(), url, &Seen::url);
    return found == navigations_.rend() ? nullptr : &*found;
}

void DownloadJudge::navigation(std::string_view url, bool userGesture, bool fromProduct) {
    remember(navigations_, Seen{hashOf(url), userGesture, fromProduct});
}

bool DownloadJudge::responseMayDownload(std::string_view url, bool mainFrameMainResource,
                                        bool fromProduct) {
    const std::size_t hash = hashOf(url);
    const Seen* led = latest(hash);
    const bool allowed =
        (mainFrameMainResource && fromProduct) || (led != nullptr && led->userGesture);
    if (allowed) {
        remember(allowedResponses_, hash);
    }
    return allowed;
}

void DownloadJudge::contextMenuShown() {
    menu_ = Menu::Open;
}

void DownloadJudge::contextMenuDismissed(Clock::time_point now) {
    // Only an open menu can become closed, so a late dismissal does not bring back a permission
    // already spent.
    if (menu_ == Menu::Open) {
        menu_ = Menu::Closed;
        menuClosed_ = now;
    }
}

bool DownloadJudge::downloadMayStart(std::string_view url, bool productsOwn,
                                     Clock::time_point now) {
    const std::size_t hash = hashOf(url);
    if (const auto response = std::ranges::find(allowedResponses_, hash);
        response != allowedResponses_.end()) {
        allowedResponses_.erase(response);
        return true;
    }
    // A remembered navigation settles the answer here and leaves the menu's permission untouched.
    if (const Seen* led = latest(hash)) {
        return led->userGesture || (led->fromProduct && productsOwn);
    }
    // The permission is taken even when the grace period has passed and the answer is no.
    const Menu menu = std::exchange(menu_, Menu::None);
    return menu == Menu::Open || (menu == Menu::Closed && now - menuClosed_ <= kContextMenuGrace);
}

} // namespace dovrel
