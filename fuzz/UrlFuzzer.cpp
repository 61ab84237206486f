// The URL parser on any text, alone and against a base; a parsed URL's parts are all readable.
#include "base/Url.h"
#include "fuzz/FuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dovrel;
    const std::string_view input = fuzz::text(data, size);
    const std::size_t newline = input.find('\n');
    // "base\ninput" parses input against base; anything else is parsed alone.
    auto url = newline == std::string_view::npos
                   ? Url::parse(input)
                   : Url::parse(input.substr(newline + 1), input.substr(0, newline));
    if (url) {
        const std::string parts = url->href() + url->origin() + url->pathname();
        if (parts.empty()) {
            std::abort(); // an absolute URL always has a scheme
        }
        if (!Url::parse(url->href())) {
            std::abort(); // what the parser wrote, it reads
        }
    }
    return 0;
}
