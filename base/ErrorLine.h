// Thread: any. The program's lines on standard error, from either of its processes (the program,
// and the web process extension): each starts with the program's prefix and goes out whole in one
// write, so that lines of different threads or processes do not interleave.
#pragma once

#include <string_view>

namespace dovrel {

inline constexpr std::string_view kErrorLinePrefix = "dovrel: ";

// Writes `text` and a newline, after the prefix unless `text` already starts with it.
void writeErrorLine(std::string_view text);

} // namespace dovrel
