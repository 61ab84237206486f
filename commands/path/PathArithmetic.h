// Thread: any. Path arithmetic with "/" separators, and the base directories of an OS profile.
#pragma once

#include "base/Error.h"
#include "platform/OsProfile.h"
#include "platform/SystemPaths.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dovrel {

// Base directory `value` (1 to 23) under `profile`, or nothing when it has no location there.
std::optional<std::string> resolveBaseDirectory(int value, const OsProfile& profile,
                                                const PathEnvironment& environment);
// The base directory labelled `label` in `profile`'s table ("Download", "Home", ...), or nothing
// when there is none or it has no location there.
std::optional<std::string> resolveBaseDirectory(std::string_view label, const OsProfile& profile,
                                                const PathEnvironment& environment);
// `path` under `base`; an absolute `path` replaces the base.
std::string appendPath(const std::string& base, const std::string& path);

std::string normalizePath(const std::string& path);
std::string joinPaths(const std::vector<std::string>& paths);
Result<std::string> resolvePaths(const std::vector<std::string>& paths,
                                 const PathEnvironment& environment);
Result<std::string> pathDirname(const std::string& path);
Result<std::string> pathExtname(const std::string& path);
Result<std::string> pathBasename(const std::string& path, const std::optional<std::string>& ext);

} // namespace dovrel
