// Thread: any. How a web view recovers: the offline page and the schedule of its retries when the
// service cannot be reached, and what follows the end of the web content process (a reload, or
// an error page once it keeps ending). Pure functions.
#pragma once

#include "platform/WebViewPolicy.h"

#include <chrono>
#include <span>
#include <string>
#include <string_view>

namespace dovrel {

// After the web content process ended: reload the start page, at most `kMaxQuickReloads` times
// within `kQuickEndWindow`; an end past that (a page that crashes the engine as it loads) shows
// an error page with a Reload button instead of reloading for ever.
inline constexpr int kMaxQuickReloads = 3;
inline constexpr std::chrono::seconds kQuickEndWindow{60};
AfterProcessEnd::Action afterProcessEnd(std::span<const std::chrono::steady_clock::time_point> ends,
                                        std::chrono::steady_clock::time_point now);
// How long a load may go without progress before it is taken as a network failure: well past
// what a slow network takes between two pieces of a page, short enough that a user does not
// give up on a blank window first.
inline constexpr std::chrono::seconds kLoadStallBound{20};
// How long the web content process may stay unresponsive before it is ended: a few seconds, past
// the longest a page's own work blocks it, while the window shows nothing new.
inline constexpr std::chrono::seconds kUnresponsiveBound{5};
// Seconds before the next try after `failures` failed loads in a row: 2, 4, 8, … up to 60.
inline constexpr int kMaxRetrySeconds = 60;
int retryDelaySeconds(int failures);
// The offline page: the application's name, what happened in plain words, and a Retry button
// that loads `url` again.
std::string offlinePage(std::string_view appName, std::string_view url);

// The error page: the application's name, what happened, and a Reload button that loads
// `startUrl`.
std::string processErrorPage(std::string_view appName, std::string_view startUrl);

} // namespace dovrel
