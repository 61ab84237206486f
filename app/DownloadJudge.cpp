// Downloads matched to what started them.
#include "app/DownloadJudge.h"

#include <algorithm>
#include <utility>

namespace dovrel {

// Matches each download against three kinds of evidence, fed in by the observer calls:
// navigations, main-frame gestures and the context menu's state. A response approved by
// responseMayDownload() is queued, and downloadMayStart() consumes it when the engine then starts
// that download. Navigations and approved responses share one byte count, so each addition or
// removal has to adjust it.
const DownloadJudge::Seen* DownloadJudge::latest(std::string_view url) const {
    // Searching from the back makes the newest navigation decide when a URL was visited more than
    // once.
    const auto found =
        std::ranges::find(navigations_.rbegin(), navigations_.rend(), url, &Seen::url);
    return found == navigations_.rend() ? nullptr : &*found;
}

void DownloadJudge::remember(Seen seen) {
    rememberedBytes_ += seen.url.size();
    navigations_.push_back(std::move(seen));
    while (!navigations_.empty() &&
           (navigations_.size() > kRemembered || rememberedBytes_ > kRememberedBytes)) {
        rememberedBytes_ -= navigations_.front().url.size();
        navigations_.pop_front();
    }
}

void DownloadJudge::navigation(std::string_view url, bool userGesture, bool fromProduct,
                               bool redirect, Clock::time_point now) {
    Seen seen{std::string(), userGesture, fromProduct, now};
    // A redirect keeps the click and the time of the newest navigation, but takes fromProduct from
    // this call. A click at 0 s redirected at 3 s still counts as 0 s, so its gesture report stays
    // within the one-second grace.
    if (redirect && !navigations_.empty()) {
        const Seen& redirected = navigations_.back();
        seen.userGesture = redirected.userGesture;
        seen.at = redirected.at;
    }
    if (url.size() > kMaxRememberedUrl) {
        return; // too long to keep: what it leads to is refused
    }
    seen.url = url;
    remember(std::move(seen));
}

// The size is subtracted first, because erasing invalidates the iterator.
void DownloadJudge::forgetResponse(std::deque<std::string>::iterator response) {
    rememberedBytes_ -= response->size();
    allowedResponses_.erase(response);
}

void DownloadJudge::mainFrameGesture(Clock::time_point now) {
    gestures_.push_back(now);
    if (gestures_.size() > kGesturesKept) {
        gestures_.pop_front();
    }
}

bool DownloadJudge::spendMainFrameGesture(const Seen& navigation) {
    if (!navigation.userGesture) {
        return false;
    }
    const auto found = std::ranges::find_if(gestures_, [&](Clock::time_point at) {
        // The two reports may arrive in either order, so the distance is taken without sign: 10.0
        // s and 10.4 s match, 10.0 s and 11.5 s do not.
        const auto apart = at > navigation.at ? at - navigation.at : navigation.at - at;
        return apart <= kMainFrameGestureGrace;
    });
    if (found == gestures_.end()) {
        return false;
    }
    gestures_.erase(found); // one gesture, one download
    return true;
}

bool DownloadJudge::responseMayDownload(std::string_view url, bool mainFrameMainResource) {
    const Seen* led = latest(url);
    const bool allowed =
        led != nullptr && (mainFrameMainResource ? spendMainFrameGesture(*led) : led->userGesture);
    if (allowed) {
        rememberedBytes_ += url.size();
        allowedResponses_.emplace_back(url);
        // The byte limit never removes the last entry, so the response just approved survives to
        // be matched.
        while (allowedResponses_.size() > kRemembered ||
               (rememberedBytes_ > kRememberedBytes && allowedResponses_.size() > 1)) {
            forgetResponse(allowedResponses_.begin());
        }
    }
    return allowed;
}

void DownloadJudge::contextMenuShown() {
    menu_ = Menu::Open;
}

void DownloadJudge::contextMenuDismissed(Clock::time_point now) {
    if (menu_ == Menu::Open) {
        menu_ = Menu::Closed;
        menuClosed_ = now;
    }
}

bool DownloadJudge::downloadMayStart(std::string_view url, bool productsOwn,
                                     Clock::time_point now) {
    if (const auto response = std::ranges::find(allowedResponses_, url);
        response != allowedResponses_.end()) {
        forgetResponse(response);
        return true;
    }
    // A known navigation settles the matter here, leaving the menu's permission unspent for a
    // download that has none.
    if (const Seen* led = latest(url)) {
        return led->userGesture || (led->fromProduct && productsOwn);
    }
    // The permission is cleared before it is judged, so even a late download uses it up. With the
    // menu closed at 10 s, a start at 12 s is kept and one at 13 s refused.
    const Menu menu = std::exchange(menu_, Menu::None);
    return menu == Menu::Open || (menu == Menu::Closed && now - menuClosed_ <= kContextMenuGrace);
}

} // namespace dovrel
