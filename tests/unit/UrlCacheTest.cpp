// Recently parsed URLs: every answer is the parse of the text asked for, through misses, hits
// and replaced entries.
#include "base/UrlCache.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

TEST(UrlCache, AnswersEachTextWithItsOwnParseThroughHitsAndReplacements) {
    UrlCache cache(2);
    const char* texts[] = {
        "https://dovrel.com",
        "ipc://localhost/plugin%3Aapp%7Cname",
        "https://dovrel.com",
        "not a url",
        "https://www.dovrel.com",
        "https://dovrel.com",                  // replaces the ipc entry
        "ipc://localhost/plugin%3Aapp%7Cname", // and comes back in another slot
        "https://dovrel.com.evil.com",
        "https://www.dovrel.com",
        "not a url",
    };
    for (const char* text : texts) {
        const Url* cached = cache.parse(text);
        auto fresh = Url::parse(text);
        ASSERT_EQ(cached != nullptr, fresh.has_value()) << text;
        if (cached != nullptr) {
            EXPECT_EQ(cached->href(), fresh->href()) << text;
        }
    }
}

} // namespace
} // namespace dovrel
