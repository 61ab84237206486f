// The access check's URL work: parsing a page origin, and testing it against a remote pattern.
#include "base/Url.h"
#include "base/UrlPattern.h"

#include <benchmark/benchmark.h>

namespace {

void ParseOrigin(benchmark::State& state) {
    for (auto _ : state) {
        auto url = dovrel::Url::parse("https://www.dovrel.com");
        benchmark::DoNotOptimize(url);
    }
}
BENCHMARK(ParseOrigin);

void TestOriginAgainstRemotePattern(benchmark::State& state) {
    const auto pattern = dovrel::compileRemoteUrlPattern("https://www.dovrel.com/*").value();
    for (auto _ : state) {
        bool matched = pattern.test("https://www.dovrel.com");
        benchmark::DoNotOptimize(matched);
    }
}
BENCHMARK(TestOriginAgainstRemotePattern);

// A pattern with a regular-expression group, which goes through the expression engine.
void TestAgainstRegExpPattern(benchmark::State& state) {
    const auto pattern =
        dovrel::UrlPattern::create("https://:sub(www|app).dovrel.com/:id(\\d+)", std::nullopt)
            .value();
    for (auto _ : state) {
        bool matched = pattern.test("https://www.dovrel.com/12345");
        benchmark::DoNotOptimize(matched);
    }
}
BENCHMARK(TestAgainstRegExpPattern);

} // namespace

BENCHMARK_MAIN();
