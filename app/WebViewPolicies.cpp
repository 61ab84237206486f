// Web-view decisions as pure functions.
#include "app/WebViewPolicies.h"

#include "app/SafeGraphics.h"
#include "base/Ascii.h"
#include "base/ErrorLine.h"
#include "base/Url.h"
#include "base/Utf8.h"
#include "bridge/PageScripts.h"
#include "bridge/ScriptTemplate.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <unicode/uchar.h>

namespace dovrel {
namespace {

constexpr std::size_t kMaxNameBytes = 200;

} // namespace

NavigationDecision decideNavigation(std::string_view, bool engineMarksDownload) {
    return engineMarksDownload ? NavigationDecision::Download : NavigationDecision::Allow;
}

NavigationDecision decideResponse(bool canShow) {
    return canShow ? NavigationDecision::Allow : NavigationDecision::Download;
}

std::string safeDownloadName(std::string_view suggested) {
    // The last path component, whichever separator the server used.
    if (const std::size_t slash = suggested.find_last_of("/\\"); slash != std::string_view::npos) {
        suggested.remove_prefix(slash + 1);
    }
    // No control characters (C0, DEL, C1) and no format characters: bidirectional overrides
    // and invisible marks would let "invoice\u202Efdp.sh" show as a PDF.
    std::string name;
    if (isValidUtf8(suggested)) {
        for (const char32_t c : decodeUtf8(suggested)) {
            const auto type = u_charType(UChar32(c));
            if (type != U_CONTROL_CHAR && type != U_FORMAT_CHAR) {
                appendUtf8(name, c);
            }
        }
    }
    // Leading dots (hidden files, "." and "..") and surrounding spaces go.
    const std::size_t start = name.find_first_not_of(". ");
    name = start == std::string::npos ? std::string() : name.substr(start);
    while (!name.empty() && name.back() == ' ') {
        name.pop_back();
    }
    if (name.empty()) {
        return "download";
    }
    if (name.size() > kMaxNameBytes) {
        // Keep the extension (a short one) and shorten the stem.
        const std::size_t dot = name.rfind('.');
        const std::string_view extension = dot != std::string::npos && name.size() - dot <= 16
                                               ? std::string_view(name).substr(dot)
                                               : std::string_view();
        const std::string stem(
            utf8PrefixOfAtMost(std::string_view(name).substr(0, name.size() - extension.size()),
                               kMaxNameBytes - extension.size()));
        name = stem + std::string(extension);
    }
    return name;
}

std::string numberedName(std::string_view name, unsigned n) {
    const std::size_t dot = std::min(name.find('.'), name.size());
    return std::string(name.substr(0, dot)) + " (" + std::to_string(n) + ")" +
           std::string(name.substr(dot));
}

std::optional<std::string> chooseDownloadPath(std::string_view folder, std::string_view suggested,
                                              const WebViewPolicy::Reserve& reserve) {
    // An empty or wholly unsafe suggestion is saved as "download" (see safeDownloadName).
    const std::string name = safeDownloadName(suggested);
    std::string base(folder);
    if (base.empty() || base.back() != '/') {
        base += '/';
    }
    for (unsigned n = 0; n <= kMaxDownloadNumber; ++n) {
        std::string path = base + (n == 0 ? name : numberedName(name, n));
        if (reserve(path)) {
            return path;
        }
    }
    return std::nullopt;
}

AfterProcessEnd::Action afterProcessEnd(std::span<const std::chrono::steady_clock::time_point> ends,
                                        std::chrono::steady_clock::time_point now) {
    const auto recent = std::ranges::count_if(
        ends, [&](auto end) { return end <= now && now - end <= kQuickEndWindow; });
    return recent > kMaxQuickReloads ? AfterProcessEnd::Action::ShowErrorPage
                                     : AfterProcessEnd::Action::Reload;
}

std::string extraButtonScript(const ExtraButtonEvent& e) {
    // Written with std::to_chars: std::to_string follows the C library's LC_NUMERIC, which GTK
    // sets from the user's locale, and a comma-decimal locale would write "400,500000".
    const auto number = [](double value) {
        if (!std::isfinite(value)) {
            return std::string("0");
        }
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
    return renderTemplate(embedded::kExtraButtonScript,
                          {TemplateSlot::raw("x", x), TemplateSlot::raw("y", y),
                           TemplateSlot::raw("type", e.down ? "'mousedown'" : "'mouseup'"),
                           TemplateSlot::raw("button", button),
                           TemplateSlot::raw("buttons", buttons),
                           TemplateSlot::raw("detail", detail), TemplateSlot::raw("ctrl", ctrl),
                           TemplateSlot::raw("meta", meta), TemplateSlot::raw("shift", shift),
                           TemplateSlot::raw("alt", alt)});
}

namespace {

std::string escapeHtml(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

} // namespace

int retryDelaySeconds(int failures) {
    int delay = 2;
    for (int i = 1; i < failures && delay < kMaxRetrySeconds; ++i) {
        delay *= 2;
    }
    return std::min(delay, kMaxRetrySeconds);
}

namespace {

// One of the shell's own pages: a title, a sentence, and a button that loads `url`. A page loaded
// in place of another has `about:blank` as its own address, so the button goes by `url`.
std::string shellPage(std::string_view appName, std::string_view sentence,
                      std::string_view buttonId, std::string_view buttonLabel,
                      std::string_view url) {
    const std::string name = escapeHtml(appName);
    return "<!doctype html><html><head><meta charset=utf-8><title>" + name +
           "</title><style>body{font:16px system-ui,sans-serif;margin:20vh auto;max-width:32em;"
           "text-align:center;color:#333}button{font:inherit;padding:.4em 1.2em}</style></head>"
           "<body><h1>" +
           name + "</h1><p>" + escapeHtml(sentence) + "</p><p><button id=" + std::string(buttonId) +
           " data-url=\"" + escapeHtml(url) + "\" onclick=\"location.href = this.dataset.url\">" +
           std::string(buttonLabel) + "</button></p></body></html>";
}

} // namespace

std::string offlinePage(std::string_view appName, std::string_view url) {
    const std::string name(appName);
    return shellPage(appName,
                     name + " cannot reach its service right now. Check your network connection; " +
                         name + " tries again by itself.",
                     "retry", "Retry", url);
}

void ShellWebViewPolicy::refusedDownload() {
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
    const bool fromProduct = trusted(request.committedUrl);
    downloads_.navigation(request.url, request.userGesture, fromProduct);
    const NavigationDecision decision = decideNavigation(request.url, request.engineMarksDownload);
    if (decision == NavigationDecision::Download && !fromProduct && !request.userGesture) {
        refusedDownload();
        return NavigationDecision::Cancel;
    }
    return decision;
}

NavigationDecision ShellWebViewPolicy::response(const NavigationResponse& response) {
    const NavigationDecision decision = decideResponse(response.canShow);
    if (decision == NavigationDecision::Download &&
        !downloads_.responseMayDownload(response.url, response.mainFrameMainResource,
                                        trusted(response.committedUrl))) {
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
    if (why != LoadFailure::Network || !s_.trustedPage || !s_.trustedPage(url)) {
        return {};
    }
    ++failures_;
    return AfterLoadFailure{.action = AfterLoadFailure::Action::OfflinePage,
                            .page = offlinePage(s_.appName, url),
                            .retryInSeconds = retryDelaySeconds(failures_)};
}

std::string processErrorPage(std::string_view appName, std::string_view startUrl) {
    const std::string name(appName);
    return shellPage(appName,
                     "The page stopped working several times in a row, so " + name +
                         " stopped reloading it.",
                     "reload", "Reload", startUrl);
}

AfterProcessEnd ShellWebViewPolicy::contentProcessEnded(ContentProcessEnd why) {
    if (!pageShown_) {
        ++endsBeforeFirstPage_;
    }
    if (restartsInSafeGraphics(endsBeforeFirstPage_, bool(s_.restartInSafeGraphics))) {
        if (s_.log) {
            s_.log(kSafeGraphicsRestartLine);
        }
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
    while (ends_.size() > std::size_t{kMaxQuickReloads} + 1) {
        ends_.pop_front();
    }
    const std::vector<std::chrono::steady_clock::time_point> ends(ends_.begin(), ends_.end());
    const AfterProcessEnd::Action action = afterProcessEnd(ends, now);
    const char* reason = why == ContentProcessEnd::Crashed       ? "crashed"
                         : why == ContentProcessEnd::OutOfMemory ? "ran out of memory"
                                                                 : "was ended";
    std::string line = std::string(kErrorLinePrefix) + "the web content process " + reason;
    if (action == AfterProcessEnd::Action::Reload) {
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
