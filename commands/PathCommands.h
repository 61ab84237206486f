// The `path` plugin: well-known directories and path arithmetic with "/" separators.
#pragma once

#include "base/Error.h"
#include "bridge/ServiceList.h"
#include "platform/OsProfile.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dovrel {

// What the base directories are resolved from.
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
// executable's directory, the XDG variables and user-dirs.dirs.
PathEnvironment systemPathEnvironment(std::string identifier);

// Base directory `value` (1 to 23) under `profile`, or nothing when it has no location there.
std::optional<std::string> resolveBaseDirectory(int value, const OsProfile& profile,
                                                const PathEnvironment& environment);

std::string normalizePath(const std::string& path);
std::string joinPaths(const std::vector<std::string>& paths);
Result<std::string> resolvePaths(const std::vector<std::string>& paths,
                                 const PathEnvironment& environment);
Result<std::string> pathDirname(const std::string& path);
Result<std::string> pathExtname(const std::string& path);
Result<std::string> pathBasename(const std::string& path, const std::optional<std::string>& ext);

Service makePathService(const OsProfile& profile, PathEnvironment environment);

} // namespace dovrel
