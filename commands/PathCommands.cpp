// Path commands. All synchronous.
#include "commands/PathCommands.h"

#include "bridge/CommandArguments.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace dovrel {
namespace {

// Splits at slashes and drops empty and "." parts but keeps "..": "/a//./b/" gives "a", "b". The
// leading slash is lost, so callers that rebuild a path must look at path[0] themselves.
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // After a trailing slash `start` equals the size, where find and substr are still valid and
    // yield an empty part. With no slash left, `start` ends one past the size and the loop stops.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) {
            slash = path.size();
        }
        std::string part = path.substr(start, slash - start);
        if (!part.empty() && part != ".") {
            out.push_back(std::move(part));
        }
        start = slash + 1;
    }
    return out;
}

// The final component, ignoring trailing separators and "." components; nothing for "/",
// "", or a path ending in "..".
std::optional<std::string> fileName(const std::string& path) {
    auto parts = components(path);
    if (parts.empty() || parts.back() == "..") {
        return std::nullopt;
    }
    return parts.back();
}

// Joins as text without normalizing, so ".." stays in the result. "/a" and "b" give "/a/b", "/a/"
// and "b" give the same, and an empty base returns `path` with no slash added.
std::string appendPath(const std::string& base, const std::string& path) {
    if (path.empty()) {
        return base;
    }
    if (path[0] == '/') {
        return path; // an absolute path replaces the directory
    }
    return base.empty() || base.back() == '/' ? base + path : base + "/" + path;
}

// KEY="$HOME/dir" lines of user-dirs.dirs.
std::map<std::string, std::string> readUserDirs(const std::string& file, const std::string& home) {
    std::map<std::string, std::string> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos) {
            continue;
        }
        std::string value = line.substr(eq + 1);
        // The length test keeps a lone quote from counting as both ends, which would make size() -
        // 2 wrap around.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
            value = value.substr(1, value.size() - 2);
        }
        if (value.starts_with("$HOME")) {
            // 5 is the length of "$HOME": with home "/home/u", "$HOME/Music" becomes
            // "/home/u/Music".
            value = home + value.substr(5);
        }
        // Values that are still not absolute are dropped, so a lookup later treats the key as
        // absent. A repeated key keeps its last accepted value.
        if (!value.empty() && value[0] == '/') {
            out[line.substr(0, eq)] = value;
        }
    }
    return out;
}

} // namespace

// Takes a snapshot: variables and user directories are read once here, and later changes to them
// go unnoticed. The current directory is the exception, stored as a function that asks the system
// on each call.
PathEnvironment systemPathEnvironment(std::string identifier) {
    PathEnvironment env;
    env.identifier = std::move(identifier);
    // An empty HOME counts as unset, and the user database is asked instead. If that has no answer
    // either, `env.home` is left as it was constructed.
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        env.home = home;
    } else if (const passwd* user = getpwuid(getuid());
               user != nullptr && user->pw_dir != nullptr) {
        env.home = user->pw_dir;
    }
    const char* tmp = std::getenv("TMPDIR");
    env.tempDir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    char exe[PATH_MAX];
    // readlink writes no terminating null, so the string is built from the returned length. On
    // failure `executableDir` stays unset and resolveBaseDirectory has no root for it.
    if (ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1); n > 0) {
        std::string path(exe, std::size_t(n));
        env.executableDir = path.substr(0, path.rfind('/'));
    }
    for (const char* name : {"XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_BIN_HOME",
                             "XDG_RUNTIME_DIR"}) {
        // A relative value is treated like an unset variable, so the rule's fallback applies.
        if (const char* value = std::getenv(name); value != nullptr && value[0] == '/') {
            env.variables[name] = value;
        }
    }
    // Must come after the loop above, which decides whether XDG_CONFIG_HOME is usable. A
    // user-dirs.dirs file that cannot be opened gives an empty table, not an error.
    const std::string config = env.variables.contains("XDG_CONFIG_HOME")
                                   ? env.variables["XDG_CONFIG_HOME"]
                                   : env.home + "/.config";
    env.userDirs = readUserDirs(config + "/user-dirs.dirs", env.home);
    env.currentDir = []() -> Result<std::string> {
        char buffer[PATH_MAX];
        if (getcwd(buffer, sizeof buffer) == nullptr) {
            return fail(std::strerror(errno));
        }
        return std::string(buffer);
    };
    return env;
}

std::optional<std::string> resolveBaseDirectory(int value, const OsProfile& profile,
                                                const PathEnvironment& env) {
    // Directory numbers count from 1 while the table counts from 0, so 0, negative numbers and
    // numbers past the table are refused before the index is formed.
    if (value < 1 || value > int(profile.baseDirectories.size())) {
        return std::nullopt;
    }
    const BaseDirectoryRule& rule = profile.baseDirectories[std::size_t(value - 1)];
    using R = BaseDirectoryRule::Root;
    std::optional<std::string> root;
    switch (rule.root) {
    case R::Home:
        root = env.home;
        break;
    case R::Environment:
    case R::UserDir: {
        // Both kinds look up `rule.name` and differ just in the table. If the name is missing, the
        // fallback is taken under home; with no fallback either, `root` stays unset and the result
        // is nullopt.
        const auto& table = rule.root == R::Environment ? env.variables : env.userDirs;
        if (auto it = table.find(std::string(rule.name)); it != table.end()) {
            root = it->second;
        } else if (!rule.fallback.empty()) {
            root = appendPath(env.home, std::string(rule.fallback));
        }
        break;
    }
    case R::Directory:
        // Builds on another directory, whose own relative part and identifier are already applied.
        // The recursion has no depth limit, so the rules must not refer to each other in a circle.
        root = resolveBaseDirectory(rule.number, profile, env);
        break;
    case R::Executable:
        root = env.executableDir;
        break;
    case R::Temp:
        root = env.tempDir;
        break;
    case R::None:
        break;
    }
    // An unknown root and an empty one are treated alike; otherwise an empty root would turn
    // `rule.relative` into a path relative to wherever the process runs.
    if (!root || root->empty()) {
        return std::nullopt;
    }
    std::string path = appendPath(*root, std::string(rule.relative));
    // The identifier goes last, below the relative part.
    if (rule.appendIdentifier) {
        path = appendPath(path, env.identifier);
    }
    return path;
}

// Works on the text alone and never asks the file system, so symbolic links are not followed when
// ".." removes a component.
std::string normalizePath(const std::string& path) {
    if (path.empty()) {
        return ".";
    }
    const bool absolute = path[0] == '/';
    // The size test keeps "/" itself from counting as a path with a trailing slash.
    const bool trailing = path.size() > 1 && path.back() == '/';
    std::vector<std::string> out;
    for (std::string& part : components(path)) {
        if (part == "..") {
            // A ".." removes the component before it, unless that is itself a kept "..". For
            // "a/../../b", "a" is added and removed, the second ".." is kept and the result is
            // "../b". In an absolute path the surplus is dropped, so "/../b" gives "/b".
            if (!out.empty() && out.back() != "..") {
                out.pop_back();
            } else if (!absolute) {
                out.push_back(part); // nothing left to remove in a relative path
            }
        } else {
            out.push_back(std::move(part));
        }
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t i = 0; i < out.size(); ++i) {
        result += (i == 0 ? "" : "/") + out[i];
    }
    // Reached when a relative path cancels out: "a/.." gives ".", and so does "a/../", without its
    // slash.
    if (result.empty()) {
        return ".";
    }
    // The second test avoids a double slash when the result is just the root, as for "/a/../".
    if (trailing && result.back() != '/') {
        result += '/';
    }
    return result;
}

// Unlike resolvePaths, a later absolute piece does not replace the earlier ones: "/a" and "/b"
// become "/a//b" and then "/a/b". Empty pieces are skipped, and a list with nothing else gives
// ".".
std::string joinPaths(const std::vector<std::string>& paths) {
    std::string joined;
    for (const std::string& p : paths) {
        if (p.empty()) {
            continue;
        }
        if (!joined.empty() && joined.back() != '/') {
            joined += '/';
        }
        joined += p;
    }
    return normalizePath(joined);
}

// Applies the pieces from left to right, starting at the current directory: from "/w", "a" and
// "../b" give "/w/b". An absolute piece discards what came before it, so "/a" and "/b" give "/b".
Result<std::string> resolvePaths(const std::vector<std::string>& paths,
                                 const PathEnvironment& environment) {
    // An unset function becomes an ordinary failure here, where calling it would throw. The
    // directory is read even if an absolute piece makes it irrelevant, so a failure to read it
    // fails the call.
    Result<std::string> cwd = environment.currentDir
                                  ? environment.currentDir()
                                  : Result<std::string>(fail("no current directory"));
    if (!cwd) {
        return fail("failed to read current dir: " + cwd.error().description);
    }
    std::string path = *cwd;
    for (const std::string& p : paths) {
        path = appendPath(path, p);
    }
    return normalizePath(path);
}

// "/a/b/" gives "/a" and "/a" gives "/". A single relative component such as "a" succeeds with an
// empty string; "/", "" and "." have no components and fail.
Result<std::string> pathDirname(const std::string& path) {
    auto parts = components(path);
    if (parts.empty()) {
        return fail("path does not have a parent");
    }
    parts.pop_back();
    std::string result = !path.empty() && path[0] == '/' ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        result += (i == 0 ? "" : "/") + parts[i];
    }
    return result;
}

// Just the last extension counts: "a.tar.gz" gives "gz". A name ending in a dot succeeds with an
// empty string.
Result<std::string> pathExtname(const std::string& path) {
    auto name = fileName(path);
    const std::size_t dot = name ? name->rfind('.') : std::string::npos;
    // The text after the last dot, a leading one too: ".bashrc" gives "bashrc".
    if (!name || dot == std::string::npos) {
        return fail("path does not have an extension");
    }
    return name->substr(dot + 1);
}

Result<std::string> pathBasename(const std::string& path, const std::optional<std::string>& ext) {
    auto name = fileName(path);
    if (!name) {
        return fail("path does not have a basename");
    }
    // The suffix is compared as plain text and needs no dot: "a.txt" with ".txt" gives "a", with
    // "txt" it gives "a.". A suffix equal to the whole name leaves an empty string.
    if (ext && !ext->empty() && name->ends_with(*ext)) {
        name->erase(name->size() - ext->size());
    }
    return *name;
}

Service makePathService(const OsProfile& profile, PathEnvironment environment) {
    // Shared ownership lets copies of the handler use one environment. `profile` is captured by
    // reference and must outlive them.
    auto env = std::make_shared<PathEnvironment>(std::move(environment));
    return Service{
        .name = "path",
        .handle =
            [&profile, env](CommandCall& call) {
                // Returns true for failures as well, since the command was recognised. `return
                // answer(...)` thus both responds and reports the call as handled.
                auto answer = [&](Result<std::string> r) -> bool {
                    if (r) {
                        call.respond(nlohmann::json(*r));
                    } else {
                        call.respond(std::unexpected(r.error()));
                    }
                    return true;
                };
                auto stringArg = [&](const char* key) {
                    return argument<std::string>(call, key);
                };
                const std::string& c = call.command;
                if (c == "resolve_directory") {
                    std::vector<std::pair<std::int64_t, int>> values;
                    // Pairs each number with itself, so decoding accepts 1 to 23.
                    // resolveBaseDirectory still checks the number against the profile's own
                    // table, which may have another length.
                    for (int v = 1; v <= 23; ++v) {
                        values.emplace_back(v, v);
                    }
                    auto directory =
                        argumentWith<int>(call, "directory", [&](const json::Value& v) {
                            return json::decodeNumberedEnum<int>(v, values);
                        });
                    if (!directory) {
                        return answer(std::unexpected(directory.error()));
                    }
                    auto sub = optionalArgument<std::string>(call, "path");
                    if (!sub) {
                        return answer(std::unexpected(sub.error()));
                    }
                    auto base = resolveBaseDirectory(*directory, profile, *env);
                    if (!base) {
                        return answer(fail("unknown path"));
                    }
                    // The sub-path follows appendPath: an absolute one replaces the base
                    // directory, and the result is not normalized.
                    return answer(*sub ? appendPath(*base, **sub) : *base);
                }
                if (c == "resolve" || c == "join") {
                    auto paths = argument<std::vector<std::string>>(call, "paths");
                    if (!paths) {
                        return answer(std::unexpected(paths.error()));
                    }
                    // The explicit Result gives both arms of the conditional one type; joinPaths
                    // itself cannot fail.
                    return answer(c == "join" ? Result<std::string>(joinPaths(*paths))
                                              : resolvePaths(*paths, *env));
                }
                if (c == "normalize" || c == "dirname" || c == "extname" || c == "is_absolute") {
                    auto path = stringArg("path");
                    if (!path) {
                        return answer(std::unexpected(path.error()));
                    }
                    // Answers with a boolean, so it bypasses `answer`, which carries strings. An
                    // empty path is not absolute.
                    if (c == "is_absolute") {
                        call.respond(nlohmann::json(!path->empty() && (*path)[0] == '/'));
                        return true;
                    }
                    return answer(c == "normalize" ? Result<std::string>(normalizePath(*path))
                                  : c == "dirname" ? pathDirname(*path)
                                                   : pathExtname(*path));
                }
                if (c == "basename") {
                    auto path = stringArg("path");
                    if (!path) {
                        return answer(std::unexpected(path.error()));
                    }
                    auto ext = optionalArgument<std::string>(call, "ext");
                    if (!ext) {
                        return answer(std::unexpected(ext.error()));
                    }
                    return answer(pathBasename(*path, *ext));
                }
                return false;
            },
    };
}

} // namespace dovrel
