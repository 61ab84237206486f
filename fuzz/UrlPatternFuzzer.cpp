// URL patterns on any text: "pattern\nurl" builds the pattern, then matches the URL with and
// without collecting groups; a remote access pattern is compiled from the same text.
#include "base/UrlPattern.h"
#include "fuzz/FuzzInput.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dovrel;
    const std::string_view input = fuzz::text(data, size);
    const std::size_t newline = input.find('\n');
    const std::string_view pattern = input.substr(0, newline);
    const std::string url =
        newline == std::string_view::npos ? "" : std::string(input.substr(newline + 1));
    (void)compileRemoteUrlPattern(pattern);
    for (const bool ignoreCase : {false, true}) {
        auto compiled = UrlPattern::create(pattern, std::nullopt, {.ignoreCase = ignoreCase});
        if (!compiled) {
            continue;
        }
        // Matching runs with the expression engine's time limit, so the two need not agree on
        // patterns that backtrack without end; both must return.
        (void)compiled->test(url);
        (void)compiled->exec(UrlPatternInput{.url = url, .baseURL = {}, .init = {}});
    }
    return 0;
}
