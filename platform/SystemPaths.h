// Thread: any. What the base directories are resolved from, probed from the running system.
#pragma once

#include "base/Error.h"

#include <functional>
#include <map>
#include <string>

namespace dovrel {

struct PathEnvironment {
    std::string home;
    std::string tempDir;
    std::string executableDir;
    std::string identifier;
    std::map<std::string, std::string> variables; // XDG_* environment variables that are set
    std::map<std::string, std::string> userDirs;  // XDG user directories (user-dirs.dirs)
    std::function<Result<std::string>()> currentDir;
};

// The running process's environment: home from HOME or the user database, TMPDIR, the
// executable's directory (from /proc/self/exe: Linux only; another system's backend brings its
// own probe), the XDG variables and user-dirs.dirs.
PathEnvironment systemPathEnvironment(std::string identifier);

} // namespace dovrel
