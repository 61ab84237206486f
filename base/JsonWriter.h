// Thread: any. The one way the program writes JSON text: compact, and never throwing — a string
// that is not valid UTF-8 (possible only for text that came from outside) has its bad bytes
// replaced by U+FFFD instead of raising an exception.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace dovrel::json {

template <typename Json>
std::string write(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace dovrel::json
