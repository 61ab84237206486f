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

// What the cache keeps stays small whatever a page sends: a long address is parsed and answered,
// never kept.
TEST(UrlCache, KeepsNoLongText) {
    UrlCache cache(4);
    const std::string longest = "https://dovrel.com/?" + std::string(8 << 10, 'q');
    for (int i = 0; i < 100; ++i) {
        const std::string text = longest + std::to_string(i);
        const Url* parsed = cache.parse(text);
        ASSERT_NE(parsed, nullptr);
        EXPECT_EQ(parsed->href(), Url::parse(text)->href());
    }
    EXPECT_EQ(cache.keptTextBytes(), 0u);
    ASSERT_NE(cache.parse("https://dovrel.com"), nullptr);
    EXPECT_EQ(cache.keptTextBytes(), std::string("https://dovrel.com").size());
    const std::string kept(UrlCache::kMaxKeptLength - 19, 'k');
    ASSERT_NE(cache.parse("https://dovrel.com/" + kept), nullptr);
    EXPECT_EQ(cache.keptTextBytes(), std::string("https://dovrel.com").size() + 19 + kept.size());
}

} // namespace
} // namespace dovrel
