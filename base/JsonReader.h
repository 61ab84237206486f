// Thread: any. Reading JSON text that comes from pages: one parse that never throws, nests at most
// `kMaxJsonDepth` levels, and describes every failure with its line and column.
#pragma once

#include "base/Error.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel::json {

// Deeper input is refused, so no later recursive reader or writer can exhaust the stack.
inline constexpr std::size_t kMaxJsonDepth = 128;

struct ReadOptions {
    // A member that occurs twice in the outermost object is an error ("duplicate field `x`");
    // in nested objects, as in JSON.parse, the last one wins.
    bool rejectDuplicateMembers = false;
};

// A member that occurred more than once in an object below the outermost one (the last one was
// kept). `object` is the JSON pointer of the object holding it ("/options", "/types/0").
struct DuplicateMember {
    std::string object;
    std::string name;

    friend bool operator==(const DuplicateMember&, const DuplicateMember&) = default;
};

struct Document {
    nlohmann::json value;
    // The first `kMaxDuplicatesListed` repeated members of nested objects, in text order:
    // decoders of records that must not repeat a field check their own object against it.
    std::vector<DuplicateMember> duplicates;
};
inline constexpr std::size_t kMaxDuplicatesListed = 16;

// As `read`, and also lists the repeated members of nested objects.
Result<Document> readDocument(std::string_view text, ReadOptions options = {});

// Parses `text` as one JSON value with optional whitespace around it. Failures are values:
// "parse error at line L, column C: ..." for malformed text, numbers out of a double's range
// and input nested too deep; "duplicate field `x`" as above.
Result<nlohmann::json> read(std::string_view text, ReadOptions options = {});

} // namespace dovrel::json
