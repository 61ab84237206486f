// Ending the real process.
#include "app/ProcessControl.h"

#include <cstdio>
#include <cstdlib>

namespace dovrel {

// The length is passed explicitly because a string_view need not end in a null; abort prints
// through here, so its message is flushed first.
void SystemProcessControl::writeError(std::string_view line) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
}

void SystemProcessControl::exit(int status) {
    std::fflush(stdout);
    std::exit(status);
}

void SystemProcessControl::abort(std::string_view message) {
    writeError(message);
    std::abort();
}

} // namespace dovrel
