// Path arithmetic: components, normalising, joining, and the parts of a path.
#include "commands/path/PathArithmetic.h"

#include <algorithm>

namespace dovrel {
namespace {

// Works on paths as plain "/"-separated text; apart from the current directory that resolvePaths
// asks for, nothing is looked up on disk. Splitting drops empty and "." components and also the
// leading slash, so normalizePath and pathDirname test the first character themselves and put the
// slash back. resolvePaths and joinPaths differ in how they treat an absolute entry, but both
// finish in normalizePath. Base directories come from a numbered rule of the OS profile, filled in
// with values from PathEnvironment.
std::vector<std::string> components(const std::string& path) {
    std::vector<std::string> out;
    std::size_t start = 0;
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

} // namespace

std::string appendPath(const std::string& base, const std::string& path) {
    if (path.empty()) {
        return base;
    }
    if (path[0] == '/') {
        return path; // an absolute path replaces the directory
    }
    return base.empty() || base.back() == '/' ? base + path : base + "/" + path;
}

std::optional<std::string> resolveBaseDirectory(std::string_view label, const OsProfile& profile,
                                                const PathEnvironment& env) {
    const auto rule = std::ranges::find(profile.baseDirectories, label, &BaseDirectoryRule::label);
    if (rule == profile.baseDirectories.end()) {
        return std::nullopt;
    }
    return resolveBaseDirectory(rule->value, profile, env);
}

std::optional<std::string> resolveBaseDirectory(int value, const OsProfile& profile,
                                                const PathEnvironment& env) {
    // Numbers start at 1, so number 1 reads index 0; the upper limit is the size of the profile's
    // own table.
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
        const auto& table = rule.root == R::Environment ? env.variables : env.userDirs;
        // An entry that is present wins even when its value is empty: the fallback is skipped, and
        // the empty root then gives no location.
        if (auto it = table.find(std::string(rule.name)); it != table.end()) {
            root = it->second;
        } else if (!rule.fallback.empty()) {
            root = appendPath(env.home, std::string(rule.fallback));
        }
        break;
    }
    case R::Directory:
        // Takes the whole result of another numbered rule, its relative part and identifier
        // included. Rules must not refer to each other in a circle, or this recursion would not
        // end.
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
    if (!root || root->empty()) {
        return std::nullopt;
    }
    std::string path = appendPath(*root, std::string(rule.relative));
    if (rule.appendIdentifier) {
        path = appendPath(path, env.identifier);
    }
    return path;
}

std::string normalizePath(const std::string& path) {
    if (path.empty()) {
        return ".";
    }
    const bool absolute = path[0] == '/';
    const bool trailing = path.size() > 1 && path.back() == '/';
    std::vector<std::string> out;
    for (std::string& part : components(path)) {
        if (part == "..") {
            // A ".." removes the last kept name but not an earlier "..": "a/../../b" drops "a",
            // keeps the second ".." and ends as "../b". At the root there is nothing above, so
            // "/../a" gives "/a".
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
    if (result.empty()) {
        return ".";
    }
    // "a//b/" keeps its trailing slash and gives "a/b/"; for "//" the result is already "/" and
    // must not gain a second one.
    if (trailing && result.back() != '/') {
        result += '/';
    }
    return result;
}

std::string joinPaths(const std::vector<std::string>& paths) {
    std::string joined;
    for (const std::string& p : paths) {
        if (p.empty()) {
            continue;
        }
        // Entries are joined as text, so a later absolute one does not start over: "a" and "/b"
        // become "a//b", then "a/b".
        if (!joined.empty() && joined.back() != '/') {
            joined += '/';
        }
        joined += p;
    }
    return normalizePath(joined);
}

Result<std::string> resolvePaths(const std::vector<std::string>& paths,
                                 const PathEnvironment& environment) {
    Result<std::string> cwd = environment.currentDir
                                  ? environment.currentDir()
                                  : Result<std::string>(fail("no current directory"));
    if (!cwd) {
        return fail("failed to read current dir: " + cwd.error().description);
    }
    std::string path = *cwd;
    for (const std::string& p : paths) {
        // Here an absolute entry discards what came before: from "/w", the entries "a", "/b" and
        // "c" give "/b/c".
        path = appendPath(path, p);
    }
    return normalizePath(path);
}

Result<std::string> pathDirname(const std::string& path) {
    auto parts = components(path);
    if (parts.empty()) {
        return fail("path does not have a parent");
    }
    parts.pop_back();
    // The parent of "/a" is "/", and that of a lone "a" is an empty string, which counts as
    // success.
    std::string result = !path.empty() && path[0] == '/' ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        result += (i == 0 ? "" : "/") + parts[i];
    }
    return result;
}

Result<std::string> pathExtname(const std::string& path) {
    auto name = fileName(path);
    const std::size_t dot = name ? name->rfind('.') : std::string::npos;
    // The text after the last dot, a leading one too: ".bashrc" gives "bashrc".
    if (!name || dot == std::string::npos) {
        return fail("path does not have an extension");
    }
    // A name ending in a dot, such as "a.", succeeds with an empty extension.
    return name->substr(dot + 1);
}

Result<std::string> pathBasename(const std::string& path, const std::optional<std::string>& ext) {
    auto name = fileName(path);
    if (!name) {
        return fail("path does not have a basename");
    }
    // The suffix is compared as given, dot included: "a.txt" without ".txt" is "a", but without
    // "txt" it is "a.".
    if (ext && !ext->empty() && name->ends_with(*ext)) {
        name->erase(name->size() - ext->size());
    }
    return *name;
}

} // namespace dovrel
