// Thread: any. Semantic versions: major.minor.patch with optional "-pre-release" and "+build"
// parts.
#pragma once

#include "base/Error.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace dovrel {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::string preRelease; // dot-separated identifiers, empty when absent
    std::string build;      // dot-separated identifiers, empty when absent

    std::string toString() const;

    friend bool operator==(const SemanticVersion&, const SemanticVersion&) = default;
};

// Parses strict semantic-version text: numbers without leading zeros that fit 64 bits, non-empty
// identifiers of ASCII letters, digits and '-', numeric pre-release identifiers without leading
// zeros. Anything else is refused with a description of the first fault.
Result<SemanticVersion> parseSemanticVersion(std::string_view text);

} // namespace dovrel
