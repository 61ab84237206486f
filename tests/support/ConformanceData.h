// Reading the web-platform-tests conformance files next to the project.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace dovrel::test {

// Parses tests/conformance/<name> (the project's copy of the data). Unpaired surrogate
// escapes become U+FFFD first, as a JavaScript string does when it is turned into a USVString
// for the URL APIs; nlohmann::json would otherwise refuse them.
nlohmann::json loadConformanceFile(const std::string& name);

} // namespace dovrel::test
