// The navigation rules, and the program's answers to its web views.
#include "app/WebViewPolicies.h"

#include "app/SafeGraphics.h"
#include "base/Ascii.h"
#include "base/ErrorLine.h"
#include "base/Url.h"
#include "bridge/PageScripts.h"
#include "bridge/ScriptTemplate.h"

#include <array>
#include <charconv>
#include <cmath>

namespace dovrel {

// Decides what a web view does with navigations, responses, downloads, failed loads and ended
// content processes. Navigations and responses pass through a plain rule first; a download that
// comes out of it, or one that starts by itself, is also checked against the page that asked, the
// user's gesture or the record kept in downloads_. Failed loads and commits share the retry state:
// a failure sets the address and the count, and the commit of a real page clears both. Ends of the
// content process are counted separately, and lead to a restart of the program, a reload or an
// error page.
NavigationDecision decideNavigation(std::string_view, bool engineMarksDownload) {
    return engineMarksDownload ? NavigationDecision::Download : NavigationDecision::Allow;
}

NavigationDecision decideResponse(bool canShow) {
    return canShow ? NavigationDecision::Allow : NavigationDecision::Download;
}

std::string extraButtonScript(const ExtraButtonEvent& e) {
    // Written with std::to_chars: std::to_string follows the C library's LC_NUMERIC, which GTK
    // sets from the user's locale, and a comma-decimal locale would write "400,500000".
    const auto number = [](double value) {
        // "nan" and "inf" are not number literals in JavaScript, so such a coordinate becomes 0.
        if (!std::isfinite(value)) {
            return std::string("0");
        }
        // The shortest form of a double takes at most 24 characters, so 32 always hold it and the
        // result needs no error check; 400.5 is written as "400.5".
        std::array<char, 32> text{};
        const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
        return std::string(text.data(), written.ptr);
    };
    const auto flag = [](bool value) {
        return std::string(value ? "true" : "false");
    };
    const std::string x = number(e.x);
    const std::string y = number(e.y);
    const std::string button = std::to_string(e.button);
    const std::string buttons = std::to_string(e.buttons);
    const std::string detail = std::to_string(e.clickCount);
    const std::string ctrl = flag(e.ctrlKey);
    const std::string meta = flag(e.metaKey);
    const std::string shift = flag(e.shiftKey);
    const std::string alt = flag(e.altKey);
    // The values go in as script source, which is why the type brings its own quotes. They are all
    // numbers, booleans or one of two fixed words, so nothing here needs escaping.
    return renderTemplate(embedded::kExtraButtonScript,
                          {TemplateSlot::raw("x", x), TemplateSlot::raw("y", y),
                           TemplateSlot::raw("type", e.down ? "'mousedown'" : "'mouseup'"),
                           TemplateSlot::raw("button", button),
                           TemplateSlot::raw("buttons", buttons),
                           TemplateSlot::raw("detail", detail), TemplateSlot::raw("ctrl", ctrl),
                           TemplateSlot::raw("meta", meta), TemplateSlot::raw("shift", shift),
                           TemplateSlot::raw("alt", alt)});
}

void ShellWebViewPolicy::refusedDownload() {
    // The refusal is noted even when there is no log; a line comes back only when the throttle
    // lets one out.
    if (auto line = refusals_.note(kRefusedDownloadLine); line && s_.log) {
        s_.log(*line);
    }
}

void ShellWebViewPolicy::flushReports() {
    if (auto line = refusals_.flush(); line && s_.log) {
        s_.log(*line);
    }
}

NavigationDecision ShellWebViewPolicy::navigation(const NavigationRequest& request) {
    // Judged by the page that is showing when the request is made, not by the address it leads to.
    const bool fromProduct = trusted(request.committedUrl);
    // The judge hears of every navigation, also one refused below, because later answers about
    // responses and downloads come from what it has recorded.
    downloads_.navigation(request.url, request.userGesture, fromProduct, request.redirect,
                          std::chrono::steady_clock::now());
    const NavigationDecision decision = decideNavigation(request.url, request.engineMarksDownload);
    if (decision == NavigationDecision::Download && !fromProduct && !request.userGesture) {
        refusedDownload();
        return NavigationDecision::Cancel;
    }
    return decision;
}

NavigationDecision ShellWebViewPolicy::response(const NavigationResponse& response) {
    const NavigationDecision decision = decideResponse(response.canShow);
    // The judge is asked only about a response the engine cannot show; one that can be shown is
    // allowed without it.
    if (decision == NavigationDecision::Download &&
        !downloads_.responseMayDownload(response.url, response.mainFrameMainResource)) {
        refusedDownload();
        return NavigationDecision::Cancel;
    }
    return decision;
}

bool ShellWebViewPolicy::downloadMayStart(std::string_view url) {
    // The file's own origin: for `blob:`, the one inside it; a `data:` URL has none. A data: URL
    // may be megabytes long; only its scheme is looked at.
    const bool data = url.size() >= 5 && ascii::equalsIgnoringCase(url.substr(0, 5), "data:");
    bool productsOwn = false;
    if (!data) {
        // An address that does not parse counts as not the product's own, and the judge still
        // decides on it.
        const auto parsed = Url::parse(url);
        productsOwn = parsed && trusted(parsed->origin());
    }
    if (downloads_.downloadMayStart(url, productsOwn, std::chrono::steady_clock::now())) {
        return true;
    }
    refusedDownload();
    return false;
}

AfterLoadFailure ShellWebViewPolicy::loadFailed(std::string_view url, LoadFailure why) {
    // A stalled load is logged whatever page it was, then follows the same path as a network
    // failure.
    if (why == LoadFailure::Stalled) {
        if (s_.log) {
            s_.log("dovrel: a page made no progress for " +
                   std::to_string(s_.loadStallBound.count()) +
                   " ms: its load was stopped and is taken as a network failure");
        }
        why = LoadFailure::Network;
    }
    if (why != LoadFailure::Network || !s_.trustedPage || !s_.trustedPage(url)) {
        return {};
    }
    // Counted before the delay is worked out, so the first failure passes 1 and waits 2 seconds,
    // and further ones double that up to kMaxRetrySeconds.
    ++failures_;
    retryUrl_ = url;
    ++offlinePagesLoading_;
    return AfterLoadFailure{.action = AfterLoadFailure::Action::OfflinePage,
                            .page = offlinePage(s_.appName, url),
                            .retryInSeconds = retryDelaySeconds(failures_)};
}

bool ShellWebViewPolicy::documentCommitted(std::string_view) {
    // The commit of an offline page leaves the address, the failure count and pageShown_ alone.
    // Otherwise the offline page would end its own retries, and would pass for a first page when a
    // content process ends.
    if (offlinePagesLoading_ > 0) {
        --offlinePagesLoading_;
        return false;
    }
    retryUrl_.clear();
    failures_ = 0;
    pageShown_ = true;
    return true;
}

std::optional<std::string> ShellWebViewPolicy::retryDue() {
    if (retryUrl_.empty()) {
        return std::nullopt;
    }
    // The address stays set, so retries go on until a real page commits.
    return retryUrl_;
}

AfterProcessEnd ShellWebViewPolicy::contentProcessEnded(ContentProcessEnd why) {
    // A page that hung its process says nothing of the graphics stack.
    if (!pageShown_ && why != ContentProcessEnd::Unresponsive) {
        ++endsBeforeFirstPage_;
    }
    if (restartsInSafeGraphics(endsBeforeFirstPage_, bool(s_.restartInSafeGraphics))) {
        if (s_.log) {
            s_.log(kSafeGraphicsRestartLine);
        }
        // On success the end is not recorded; on failure control falls through to the ordinary
        // reload or error page.
        const Result<void> restarted = s_.restartInSafeGraphics();
        if (restarted) {
            return AfterProcessEnd{.action = AfterProcessEnd::Action::ProgramRestarts,
                                   .startUrl = s_.startUrl,
                                   .errorPage = {}};
        }
        if (s_.log) {
            s_.log(std::string(kErrorLinePrefix) + restarted.error().description +
                   "; reloading the page instead");
        }
    }
    const auto now = std::chrono::steady_clock::now();
    ends_.push_back(now);
    // One more than kMaxQuickReloads is enough to keep, since afterProcessEnd only asks whether
    // more than that many ends are recent. The end just added has the time `now`, so it is among
    // those counted.
    while (ends_.size() > std::size_t{kMaxQuickReloads} + 1) {
        ends_.pop_front();
    }
    // A deque is not contiguous, and afterProcessEnd takes a span.
    const std::vector<std::chrono::steady_clock::time_point> ends(ends_.begin(), ends_.end());
    const AfterProcessEnd::Action action = afterProcessEnd(ends, now);
    const char* reason = why == ContentProcessEnd::Crashed       ? "crashed"
                         : why == ContentProcessEnd::OutOfMemory ? "ran out of memory"
                         : why == ContentProcessEnd::Unresponsive
                             ? "stopped responding and was ended"
                             : "was ended";
    std::string line = std::string(kErrorLinePrefix) + "the web content process " + reason;
    if (action == AfterProcessEnd::Action::Reload) {
        // This number runs over the whole life of the policy, not just the recent window, so it
        // can exceed kMaxQuickReloads.
        line += "; reloading the page (reload " + std::to_string(++reloads_) + ")";
    } else {
        line += "; showing an error page after " + std::to_string(kMaxQuickReloads) +
                " reloads within a minute";
    }
    if (s_.log) {
        s_.log(line);
    }
    return AfterProcessEnd{.action = action,
                           .startUrl = s_.startUrl,
                           .errorPage = action == AfterProcessEnd::Action::ShowErrorPage
                                            ? processErrorPage(s_.appName, s_.startUrl)
                                            : std::string()};
}

} // namespace dovrel
