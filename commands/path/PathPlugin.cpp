// The path plugin's commands, all answered at once on the UI thread.
#include "commands/path/PathPlugin.h"

#include "bridge/CommandArguments.h"
#include "bridge/PageScripts.h"
#include "bridge/PluginDependencies.h"
#include "bridge/ScriptTemplate.h"
#include "commands/path/PathArithmetic.h"

namespace dovrel {
namespace {

using PathAnswer = Result<nlohmann::json>;

PathAnswer toAnswer(Result<std::string> path) {
    DOVREL_TRY_ASSIGN(std::string text, std::move(path));
    return nlohmann::json(std::move(text));
}

// A command of one required `path` argument.
template <typename Body>
CommandHandler onPath(Body body) {
    return answering([body = std::move(body)](const CommandCall& call) -> PathAnswer {
        DOVREL_TRY_ASSIGN(auto path, argument<std::string>(call, "path"));
        return body(path);
    });
}

} // namespace

std::string pathPluginScript() {
    return renderTemplate(embedded::kPathPluginScript,
                          {TemplateSlot::json("sep", "/"), TemplateSlot::json("delimiter", ":")});
}

Plugin makePathPlugin(const PluginDependencies& dependencies) {
    const OsProfile& profile = dependencies.os;
    const PathEnvironment& env = dependencies.paths;

    auto resolveDirectory = [&profile, &env](const CommandCall& call) -> PathAnswer {
        std::vector<std::pair<std::int64_t, int>> values;
        for (int v = 1; v <= 23; ++v) {
            values.emplace_back(v, v);
        }
        DOVREL_TRY_ASSIGN(const int directory,
                          argumentWith<int>(call, "directory", [&](const json::Value& v) {
                              return json::decodeNumberedEnum<int>(v, values);
                          }));
        DOVREL_TRY_ASSIGN(auto sub, optionalArgument<std::string>(call, "path"));
        auto base = resolveBaseDirectory(directory, profile, env);
        if (!base) {
            return fail("unknown path");
        }
        return sub ? appendPath(*base, *sub) : *base;
    };
    auto onPaths = [](auto body) {
        return answering([body](const CommandCall& call) -> PathAnswer {
            DOVREL_TRY_ASSIGN(auto paths, argument<std::vector<std::string>>(call, "paths"));
            return toAnswer(body(paths));
        });
    };
    auto basename = [](const CommandCall& call) -> PathAnswer {
        DOVREL_TRY_ASSIGN(auto path, argument<std::string>(call, "path"));
        DOVREL_TRY_ASSIGN(auto ext, optionalArgument<std::string>(call, "ext"));
        return toAnswer(pathBasename(path, ext));
    };

    return Plugin{
        .name = "path",
        .pageScript = pathPluginScript(),
        .commands = {
            {"resolve_directory", Runs::OnUiThread, answering(resolveDirectory)},
            {"resolve", Runs::OnUiThread, onPaths([&env](const std::vector<std::string>& paths) {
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
                 return !path.empty() && path[0] == '/';
             })},
        }};
}

} // namespace dovrel
