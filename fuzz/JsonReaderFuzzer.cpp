// The page-input JSON reader on any text: it never throws or crashes, refuses deep nesting, and
// what it accepts writes back as JSON that reads back to the same value.
#include "base/JsonReader.h"
#include "fuzz/FuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dovrel;
    const std::string_view input = fuzz::text(data, size);
    for (const bool strict : {false, true}) {
        auto value = json::read(input, {.rejectDuplicateMembers = strict});
        if (!value) {
            if (value.error().description.empty()) {
                std::abort(); // every failure says what it is
            }
            continue;
        }
        const std::string written = value->dump();
        auto again = json::read(written);
        if (!again || *again != *value) {
            std::abort();
        }
    }
    return 0;
}
