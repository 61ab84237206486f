// The path plugin's commands, all answered at once on the UI thread.
#include "commands/path/PathPlugin.h"

#include "bridge/CommandArguments.h"
#include "bridge/PageScriptAssembly.h"
#include "bridge/PluginDependencies.h"
#include "commands/path/PathArithmetic.h"

namespace dovrel {
namespace {

using PathAnswer = Result<nlohmann::json>;

// Turns page calls into path arithmetic: each handler decodes its arguments, returns the decoding
// error if one fails, and otherwise passes the values to the path functions and wraps their result
// as JSON. The handlers keep references to the OS profile and the path environment, so both must
// outlive the plugin's commands.
PathAnswer toAnswer(Result<std::string> path) {
    if (!path) {
        return std::unexpected(path.error());
    }
    return nlohmann::json(std::move(*path));
}

// A command of one required `path` argument.
template <typename Body>
CommandHandler onPath(Body body) {
    // The body returns a finished answer rather than a string result, which lets is_absolute
    // answer with a boolean through the same wrapper.
    return answering([body = std::move(body)](const CommandCall& call) -> PathAnswer {
        auto path = argument<std::string>(call, "path");
        if (!path) {
            return std::unexpected(path.error());
        }
        return body(*path);
    });
}

} // namespace

Plugin makePathPlugin(const PluginDependencies& dependencies) {
    const OsProfile& profile = dependencies.os;
    const PathEnvironment& env = dependencies.paths;

    auto resolveDirectory = [&profile, &env](const CommandCall& call) -> PathAnswer {
        std::vector<std::pair<std::int64_t, int>> values;
        // Each number is paired with itself, so the decoded value is the very number
        // resolveBaseDirectory takes. That function checks it again against the profile's table,
        // which sets its own limit.
        for (int v = 1; v <= 23; ++v) {
            values.emplace_back(v, v);
        }
        auto directory = argumentWith<int>(call, "directory", [&](const json::Value& v) {
            return json::decodeNumberedEnum<int>(v, values);
        });
        if (!directory) {
            return std::unexpected(directory.error());
        }
        auto sub = optionalArgument<std::string>(call, "path");
        if (!sub) {
            return std::unexpected(sub.error());
        }
        auto base = resolveBaseDirectory(*directory, profile, env);
        // A number beyond the profile's table and a directory whose root is unset or empty end in
        // the same error.
        if (!base) {
            return fail("unknown path");
        }
        // The outer result has been checked; the inner optional tells whether `path` was given.
        // The joined path is not normalized, so with base "/d" the path "../x" gives "/d/../x".
        return *sub ? appendPath(*base, **sub) : *base;
    };
    auto onPaths = [](auto body) {
        return answering([body](const CommandCall& call) -> PathAnswer {
            auto paths = argument<std::vector<std::string>>(call, "paths");
            if (!paths) {
                return std::unexpected(paths.error());
            }
            return toAnswer(body(*paths));
        });
    };
    auto basename = [](const CommandCall& call) -> PathAnswer {
        auto path = argument<std::string>(call, "path");
        if (!path) {
            return std::unexpected(path.error());
        }
        // Without `ext` the inner optional is empty, and pathBasename keeps the whole name.
        auto ext = optionalArgument<std::string>(call, "ext");
        if (!ext) {
            return std::unexpected(ext.error());
        }
        return toAnswer(pathBasename(*path, *ext));
    };

    return Plugin{
        .name = "path",
        .pageScript = pathPluginScript(),
        .commands = {
            {"resolve_directory", Runs::OnUiThread, answering(resolveDirectory)},
            {"resolve", Runs::OnUiThread, onPaths([&env](const std::vector<std::string>& paths) {
                 // The environment is captured by reference and asked for the current directory on
                 // every call, so the answer follows a change of directory.
                 return resolvePaths(paths, env);
             })},
            {"normalize", Runs::OnUiThread,
             onPath([](const std::string& path) -> PathAnswer { return normalizePath(path); })},
            {"join", Runs::OnUiThread,
             onPaths([](const std::vector<std::string>& paths) -> Result<std::string> {
                 return joinPaths(paths);
             })},
            {"dirname", Runs::OnUiThread,
             onPath([](const std::string& path) { return toAnswer(pathDirname(path)); })},
            {"extname", Runs::OnUiThread,
             onPath([](const std::string& path) { return toAnswer(pathExtname(path)); })},
            {"basename", Runs::OnUiThread, answering(basename)},
            {"is_absolute", Runs::OnUiThread, onPath([](const std::string& path) -> PathAnswer {
                 // An empty path has no first character to read and counts as relative.
                 return !path.empty() && path[0] == '/';
             })},
        }};
}

} // namespace dovrel
