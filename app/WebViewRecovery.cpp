// Recovering a web view: the offline page and its retries, the end of the content process and
// its error page.
#include "app/WebViewRecovery.h"

#include <algorithm>
#include <string>

namespace dovrel {

AfterProcessEnd::Action afterProcessEnd(std::span<const std::chrono::steady_clock::time_point> ends,
                                        std::chrono::steady_clock::time_point now) {
    const auto recent = std::ranges::count_if(
        ends, [&](auto end) { return end <= now && now - end <= kQuickEndWindow; });
    return recent > kMaxQuickReloads ? AfterProcessEnd::Action::ShowErrorPage
                                     : AfterProcessEnd::Action::Reload;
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

std::string processErrorPage(std::string_view appName, std::string_view startUrl) {
    const std::string name(appName);
    return shellPage(appName,
                     "The page stopped working several times in a row, so " + name +
                         " stopped reloading it.",
                     "reload", "Reload", startUrl);
}

} // namespace dovrel
