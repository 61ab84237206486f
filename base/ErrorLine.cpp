// One line on standard error, written with one call.
#include "base/ErrorLine.h"

#include <string>
#include <unistd.h>

namespace dovrel {

void writeErrorLine(std::string_view text) {
    std::string line;
    if (!text.starts_with(kErrorLinePrefix)) {
        line = kErrorLinePrefix;
    }
    line.append(text);
    line.push_back('\n');
    // Standard error is unbuffered; a short write (a full pipe) goes on from where it stopped.
    for (std::string_view rest = line; !rest.empty();) {
        const ssize_t written = ::write(STDERR_FILENO, rest.data(), rest.size());
        if (written <= 0) {
            return; // nowhere to report that standard error is gone
        }
        rest.remove_prefix(std::size_t(written));
    }
}

} // namespace dovrel
