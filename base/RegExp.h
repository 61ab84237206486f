// Thread: any. ECMAScript regular expressions (the unicode-sets mode URL patterns use), run by
// ICU's engine with a step limit, so that no expression can take unbounded time on any input.
#pragma once

#include "base/Error.h"

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct URegularExpression;

namespace dovrel {

class RegExp {
public:
    // Compiles ECMAScript `source` (code points). Escapes that the unicode-sets mode refuses
    // are errors; \d, \w and their negations keep their ASCII meaning.
    static Result<RegExp> compile(const std::u32string& source, bool ignoreCase);

    RegExp(RegExp&&) noexcept;
    RegExp& operator=(RegExp&&) noexcept;
    ~RegExp();

    // Matches `input` (UTF-8) from its start; the capture groups 1..n, each absent when it did
    // not take part. Nothing when there is no match or the step limit was reached.
    std::optional<std::vector<std::optional<std::string>>> exec(const std::string& input) const;

private:
    RegExp() = default;

    URegularExpression* regexp_ = nullptr;
    std::unique_ptr<std::mutex> mutex_; // an ICU matcher holds per-match state
};

} // namespace dovrel
