// Probing the system for the base directories' roots.
#include "platform/SystemPaths.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace dovrel {
namespace {

// KEY="$HOME/dir" lines of user-dirs.dirs.
std::map<std::string, std::string> readUserDirs(const std::string& file, const std::string& home) {
    std::map<std::string, std::string> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        // An empty line is tested first, so line[0] is read only when there is a character.
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string value = line.substr(eq + 1);
        // A lone quote is both front and back, so the size check keeps it from passing as a pair.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        // This has to follow the unquoting, or the value would still start with a quote. With home
        // "/home/user", "$HOME/Music" becomes "/home/user/Music".
        if (value.starts_with("$HOME")) {
            value = home + value.substr(5);
        }
        // Relative and empty values are dropped; a later line for the same key replaces the
        // earlier one.
        if (!value.empty() && value[0] == '/') {
            out[line.substr(0, eq)] = value;
        }
    }
    return out;
}

} // namespace

PathEnvironment systemPathEnvironment(std::string identifier) {
    PathEnvironment env;
    env.identifier = std::move(identifier);
    // An empty HOME counts as unset; if the user database has no answer either, home stays empty.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        env.home = home;
    } else if (const passwd* user = getpwuid(getuid());
               user != nullptr && user->pw_dir != nullptr) {
        env.home = user->pw_dir;
    }
    const char* tmp = std::getenv("TMPDIR");
    env.tempDir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    char exe[PATH_MAX];
    // readlink adds no terminating NUL, so the path is built from the returned length. On failure
    // executableDir stays empty.
    if (ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1); n > 0) {
        std::string path(exe, std::size_t(n));
        env.executableDir = path.substr(0, path.rfind('/'));
    }
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_BIN_HOME",
                             "XDG_RUNTIME_DIR"}) {
        // Relative values are left out, as if the variable were unset.
        if (const char* value = std::getenv(name); value != nullptr && value[0] == '/') {
            env.variables[name] = value;
        }
    }
    // This must come after the loop that fills the map. Testing with contains first keeps
    // operator[] from inserting an empty entry.
    const std::string config = env.variables.contains("XDG_CONFIG_HOME")
                                   ? env.variables["XDG_CONFIG_HOME"]
                                   : env.home + "/.config";
    env.userDirs = readUserDirs(config + "/user-dirs.dirs", env.home);
    // The directory is looked up at each call, so a later chdir is seen.
    env.currentDir = []() -> Result<std::string> {
        char buffer[PATH_MAX];
        if (getcwd(buffer, sizeof buffer) == nullptr) {
            return fail(std::strerror(errno));
        }
        return std::string(buffer);
    };
    return env;
}

} // namespace dovrel
