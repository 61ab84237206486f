# Run with cmake -P: writes OUTPUT, a C++ source defining dovrel::embedded::SYMBOL from INPUT.
# Every byte is written as a \x escape, so no content of the file can end the literal early.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
string(REPEAT "\\\\x.." 24 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\"\n\"" escaped "${escaped}")
file(WRITE "${OUTPUT}.tmp" "// Generated from ${SOURCE_NAME}; do not edit.
#include <string_view>
namespace dovrel::embedded {
namespace {
constexpr char ${SYMBOL}Bytes[] =
\"${escaped}\";
} // namespace
extern const std::string_view ${SYMBOL};
const std::string_view ${SYMBOL}{${SYMBOL}Bytes, sizeof ${SYMBOL}Bytes - 1};
} // namespace dovrel::embedded
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
