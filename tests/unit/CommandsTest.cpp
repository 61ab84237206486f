// Argument decoding and the app, path and resources commands.
#include "app/AppContext.h"
#include "app/Application.h"
#include "bridge/CommandArguments.h"
#include "bridge/ResourceStore.h"
#include "commands/app/AppPlugin.h"
#include "commands/image/ImagePlugin.h"
#include "commands/path/PathArithmetic.h"
#include "commands/path/PathPlugin.h"
#include "commands/resources/ResourcesPlugin.h"
#include "tests/support/TestPluginHost.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

using nlohmann::json;

// Runs plugin commands against a test host and turns their answers into JSON, so that most tests
// can be tables of payload and expected value. The host's resource stores live as long as the
// fixture, so an id returned by one command can be passed to the next.
class CommandsTest : public ::testing::Test {
protected:
    // Runs `command` of `plugin` with `payload`; the answer, or nothing when there is no such
    // command.
    std::optional<BridgeResponse> run(const Plugin& plugin, const std::string& command,
                                      Payload payload = json::object(), HttpHeaders headers = {}) {
        return environment.run(plugin, command, std::move(payload), std::move(headers));
    }
    // Folds three outcomes into one value that `EXPECT_EQ` can compare: a fixed string when no
    // command matched, an object with an `error` member for a failure, and otherwise the parsed
    // answer. Tests of raw answers read `kind` and `bytes` instead.
    static json valueOf(const std::optional<BridgeResponse>& r) {
        if (!r) {
            return "<not handled>";
        }
        if (r->kind == BridgeResponse::Kind::Error) {
            return json{{"error", r->error}};
        }
        return json::parse(r->json);
    }

    test::TestPluginHost environment;
};

TEST_F(CommandsTest, ArgumentErrorsUseTheBridgeTexts) {
    // Stops at the first argument that fails, so a payload with a bad label never reaches `count`.
    // That is why the cases about `count` give a valid label.
    auto title = [](const CommandCall& call) -> Result<json> {
        auto label = argument<std::string>(call, "label");
        if (!label) {
            return std::unexpected(label.error());
        }
        // The result has two layers: an error when the value is present but wrong, and an empty
        // optional when it is missing or null. Both empty cases become 0 below.
        auto count = optionalArgument<std::uint32_t>(call, "count");
        if (!count) {
            return std::unexpected(count.error());
        }
        return json{{"label", *label}, {"count", count->value_or(0)}};
    };
    // Asks for an argument with an empty name, which has an error text of its own rather than the
    // missing key one.
    auto unnamed = [](const CommandCall& call) -> Result<json> {
        return argument<std::string>(call, "");
    };
    const Plugin echo{.name = "test",
                      .commands = {{"title", Runs::OnUiThread, answering(title)},
                                   {"unnamed", Runs::OnUiThread, answering(unnamed)}}};
    struct Case {
        const char* command;
        Payload payload;
        json expected;
    };
    // An empty object and an array give the same missing key text, while a bytes payload gets a
    // different one because it has no keys to look in. For `count`, -1 is an integer out of range
    // (invalid value) but 1.5 is the wrong kind of number (invalid type).
    const Case cases[] = {
        {"title", json{{"label", "main"}}, json{{"label", "main"}, {"count", 0}}},
        {"title", json{{"label", "main"}, {"count", nullptr}},
         json{{"label", "main"}, {"count", 0}}},
        {"title", json{{"label", "main"}, {"count", 3}}, json{{"label", "main"}, {"count", 3}}},
        {"title", json{{"label", 5}},
         json{{"error", "invalid args `label` for command `title`: invalid type: integer `5`, "
                        "expected a string"}}},
        {"title", json::object(),
         json{{"error", "invalid args `label` for command `title`: command title missing "
                        "required key label"}}},
        {"title", json::array(),
         json{{"error", "invalid args `label` for command `title`: command title missing "
                        "required key label"}}},
        {"title", Bytes{1, 2},
         json{{"error", "invalid args `label` for command `title`: command title expected a "
                        "value for key label but the IPC call used a bytes payload"}}},
        {"title", json{{"label", "m"}, {"count", -1}},
         json{{"error", "invalid args `count` for command `title`: invalid value: integer `-1`, "
                        "expected u32"}}},
        {"title", json{{"label", "m"}, {"count", 1.5}},
         json{{"error", "invalid args `count` for command `title`: invalid type: floating point "
                        "`1.5`, expected u32"}}},
        {"unnamed", json::object(),
         json{{"error", "invalid args `` for command `unnamed`: command unnamed has an argument "
                        "with no name with a non-optional value"}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valueOf(run(echo, c.command, c.payload)), c.expected) << c.expected.dump();
    }
}

TEST(JsonDecode, NamesValuesAndChoicesAsTheDecoderDoes) {
    // Spelled out in full because plain `json` in this file is the nlohmann type, which would hide
    // the namespace of the same name.
    EXPECT_EQ(dovrel::json::describe(nullptr), "null");
    EXPECT_EQ(dovrel::json::describe(true), "boolean `true`");
    EXPECT_EQ(dovrel::json::describe(-3), "integer `-3`");
    EXPECT_EQ(dovrel::json::describe(2.5), "floating point `2.5`");
    // Strings are shown in escaped form, so a quote inside the value appears as `\"`. Sequences
    // and maps are named by their kind alone, without their content.
    EXPECT_EQ(dovrel::json::describe("a\"b"), "string \"a\\\"b\"");
    EXPECT_EQ(dovrel::json::describe(json::array()), "sequence");
    EXPECT_EQ(dovrel::json::describe(json::object()), "map");
    EXPECT_EQ(dovrel::json::unknownVariant("Sideways", {"Any", "AnyLabel"}).description,
              "unknown variant `Sideways`, expected one of `Any`, `AnyLabel`");
    EXPECT_EQ(dovrel::json::invalidLength(3, "a tuple of size 2").description,
              "invalid length 3, expected a tuple of size 2");
    EXPECT_EQ(dovrel::json::missingField("label").description, "missing field `label`");
    // 1 fits in a byte and 256 is one past the largest, so the second element fails the whole
    // list. The error names the element's value but not its position.
    EXPECT_EQ(
        dovrel::json::Decoder<std::vector<std::uint8_t>>::decode(json{1, 256}).error().description,
        "invalid value: integer `256`, expected u8");
    enum class Side { Left, Right };
    // The table serves twice: it maps each number to its value, and its numbers, in this order,
    // make up the list in the error texts.
    const std::vector<std::pair<std::int64_t, Side>> sides = {{1, Side::Left}, {2, Side::Right}};
    EXPECT_EQ(dovrel::json::decodeNumberedEnum<Side>(2, sides), Side::Right);
    EXPECT_EQ(dovrel::json::decodeNumberedEnum<Side>(3, sides).error().description,
              "invalid value: integer `3`, expected one of `1`, `2`");
    // The string "1" is not converted to the number: it fails as a wrong type, while 3 above
    // failed as a wrong value. Both texts end with the same list of choices.
    EXPECT_EQ(dovrel::json::decodeNumberedEnum<Side>("1", sides).error().description,
              "invalid type: string \"1\", expected one of `1`, `2`");
}

TEST_F(CommandsTest, AppCommandsAnswerTheProgramsIdentity) {
    // The identity the program's context gives, as start-up hands it to the plugin.
    environment.identity = appIdentityOf(buildAppContextFor("dovrel.com", "").value());
    const Plugin app = makeAppPlugin(environment.dependencies());
    EXPECT_EQ(valueOf(run(app, "version")), "0.1.0");
    EXPECT_EQ(valueOf(run(app, "name")), "Dovrel");
    EXPECT_EQ(valueOf(run(app, "shell_version")), "2.12.4");
    EXPECT_EQ(valueOf(run(app, "identifier")), "com.dovrel.desktop");
    // The same value `bundleTypeFor` gives for this build's own marker in the test below.
    EXPECT_EQ(valueOf(run(app, "bundle_type")), "app");
    EXPECT_EQ(valueOf(run(app, "supports_multiple_windows")), true);
    // Not an error answer but no answer: `run` returns nothing for a name the plugin does not
    // have.
    EXPECT_FALSE(run(app, "register_listener"));
    EXPECT_FALSE(run(app, "exit"));
}

TEST(BundleType, ReadsThePackagingMarker) {
    // The marker has a fixed length of 27: 21 characters of common prefix and 6 for the type.
    // Shorter types are padded with underscores, as in `DEB___`, and `APPIMG` is cut to fit.
    EXPECT_EQ(bundleTypeMarker().size(), 27u);
    EXPECT_EQ(bundleTypeFor(bundleTypeMarker()), "app");
    EXPECT_EQ(bundleTypeFor("__DOVREL_BUNDLE_TYPE_DEB___"), "deb");
    EXPECT_EQ(bundleTypeFor("__DOVREL_BUNDLE_TYPE_RPM___"), "rpm");
    EXPECT_EQ(bundleTypeFor("__DOVREL_BUNDLE_TYPE_APPIMG"), "appimage");
    EXPECT_EQ(bundleTypeFor("__DOVREL_BUNDLE_TYPE_MSI___"), "msi");
    EXPECT_EQ(bundleTypeFor("__DOVREL_BUNDLE_TYPE_NSIS__"), "nsis");
    // One underscore short, so 26 characters. It matches no known marker and gets the default,
    // "app", rather than "deb".
    EXPECT_EQ(bundleTypeFor("__DOVREL_BUNDLE_TYPE_DEB__"), "app");
}

// Fixed directories, so the expected paths don't depend on the machine or the user running the
// tests. The environment variables and user directories are left unset, which makes the defaults
// under the home directory apply until a test sets them.
PathEnvironment testPaths() {
    PathEnvironment env;
    env.home = "/home/ada";
    env.tempDir = "/tmp";
    env.executableDir = "/opt/dovrel/bin";
    env.identifier = "com.dovrel.desktop";
    // A function rather than a string, with a `Result`, so looking up the current directory can
    // fail. Here it always succeeds.
    env.currentDir = [] {
        return Result<std::string>("/work/dir");
    };
    return env;
}

TEST(BaseDirectories, MacOsTableFromTheHomeDirectory) {
    const PathEnvironment env = testPaths();
    // Numbers 3 to 5 share one directory, and 13 to 15 are that directory with the identifier
    // added; 16 is number 2 with the identifier. Number 11 keeps its `..`, as the path is not
    // normalized. The empty entries are valid numbers that have no directory on macOS.
    const std::map<int, std::optional<std::string>> expected = {
        {1, "/home/ada/Music"},
        {2, "/home/ada/Library/Caches"},
        {3, "/home/ada/Library/Application Support"},
        {4, "/home/ada/Library/Application Support"},
        {5, "/home/ada/Library/Application Support"},
        {6, "/home/ada/Documents"},
        {7, "/home/ada/Downloads"},
        {8, "/home/ada/Pictures"},
        {9, "/home/ada/Public"},
        {10, "/home/ada/Movies"},
        {11, "/opt/dovrel/bin/../Resources"},
        {12, "/tmp"},
        {13, "/home/ada/Library/Application Support/com.dovrel.desktop"},
        {14, "/home/ada/Library/Application Support/com.dovrel.desktop"},
        {15, "/home/ada/Library/Application Support/com.dovrel.desktop"},
        {16, "/home/ada/Library/Caches/com.dovrel.desktop"},
        {17, "/home/ada/Library/Logs/com.dovrel.desktop"},
        {18, "/home/ada/Desktop"},
        {19, std::nullopt},
        {20, "/home/ada/Library/Fonts"},
        {21, "/home/ada"},
        {22, std::nullopt},
        {23, std::nullopt},
    };
    for (const auto& [value, path] : expected) {
        EXPECT_EQ(resolveBaseDirectory(value, kMacOsProfile, env), path) << value;
    }
    // 0 and 24 lie just outside the numbers 1 to 23. They give nothing here, the same result as a
    // known number without a directory, so this function alone cannot tell the two apart.
    EXPECT_FALSE(resolveBaseDirectory(0, kMacOsProfile, env));
    EXPECT_FALSE(resolveBaseDirectory(24, kMacOsProfile, env));
    // By label, as the program finds the download folder.
    EXPECT_EQ(resolveBaseDirectory("Download", kMacOsProfile, env),
              resolveBaseDirectory(7, kMacOsProfile, env));
    EXPECT_EQ(resolveBaseDirectory("Download", kLinuxProfile, env), "/home/ada/Downloads");
    // The label is `Download`, although the folder it leads to is called `Downloads`; a label must
    // match exactly.
    EXPECT_FALSE(resolveBaseDirectory("Downloads", kLinuxProfile, env));
}

TEST(BaseDirectories, LinuxTableFollowsXdg) {
    // A copy that the test can change: the first checks see the defaults, and the later ones see
    // the values set halfway through.
    PathEnvironment env = testPaths();
    EXPECT_EQ(resolveBaseDirectory(2, kLinuxProfile, env), "/home/ada/.cache");
    EXPECT_EQ(resolveBaseDirectory(14, kLinuxProfile, env),
              "/home/ada/.local/share/com.dovrel.desktop");
    EXPECT_EQ(resolveBaseDirectory(7, kLinuxProfile, env), "/home/ada/Downloads");
    EXPECT_EQ(resolveBaseDirectory(20, kLinuxProfile, env), "/home/ada/.local/share/fonts");
    EXPECT_FALSE(resolveBaseDirectory(22, kLinuxProfile, env)); // no runtime directory set
    // From here on the variables replace the defaults. The cache directory moves from
    // `/home/ada/.cache` to `/var/cache/ada`, and the application's own cache, number 16, moves
    // with it.
    env.variables["XDG_CACHE_HOME"] = "/var/cache/ada";
    env.variables["XDG_RUNTIME_DIR"] = "/run/user/1000";
    // The download folder is set through the user directories, not the variables, and the path is
    // used as given.
    env.userDirs["XDG_DOWNLOAD_DIR"] = "/home/ada/Incoming";
    EXPECT_EQ(resolveBaseDirectory(16, kLinuxProfile, env), "/var/cache/ada/com.dovrel.desktop");
    EXPECT_EQ(resolveBaseDirectory(22, kLinuxProfile, env), "/run/user/1000");
    EXPECT_EQ(resolveBaseDirectory(7, kLinuxProfile, env), "/home/ada/Incoming");
}

TEST_F(CommandsTest, PathCommands) {
    environment.paths = testPaths();
    const Plugin path = makePathPlugin(environment.dependencies());
    struct Case {
        const char* command;
        // A braced list of pairs that each start with a string becomes a JSON object, so
        // `{{"directory", 14}}` is `{"directory": 14}`. A list such as `{"a", "../b"}` becomes an
        // array.
        json payload;
        json expected;
    };
    // Every number from 1 to 23 is listed, including 19, which the decoder accepts but which then
    // answers "unknown path" because it has no directory here.
    const std::string badDirectory =
        "invalid args `directory` for command `resolve_directory`: invalid value: integer `24`, "
        "expected one of `1`, `2`, `3`, `4`, `5`, `6`, `7`, `8`, `9`, `10`, `11`, `12`, `13`, "
        "`14`, `15`, `16`, `17`, `18`, `19`, `20`, `21`, `22`, `23`";
    // In `a/./b/../c/` the dot goes, `b` and `..` cancel out, and the final slash stays: `a/c/`. A
    // `..` above the root is dropped, but leading ones in a relative path are kept. `join` links
    // the parts and then normalizes, so `a`, `b/`, `../c` give `a/b/../c` and then `a/c`.
    // `resolve` starts from `/work/dir`, and an absolute part starts afresh: `a`, `/etc`, `x` give
    // `/etc/x`. `basename` removes `ext` only when the name ends with it, so `pdf` leaves
    // `report.txt` whole.
    const Case cases[] = {
        {"resolve_directory",
         {{"directory", 14}},
         "/home/ada/Library/Application Support/com.dovrel.desktop"},
        {"resolve_directory",
         {{"directory", 7}, {"path", "x/y.txt"}},
         "/home/ada/Downloads/x/y.txt"},
        {"resolve_directory", {{"directory", 7}, {"path", "/etc"}}, "/etc"},
        {"resolve_directory", {{"directory", 19}}, {{"error", "unknown path"}}},
        {"resolve_directory", {{"directory", 24}}, {{"error", badDirectory}}},
        {"normalize", {{"path", "a/./b/../c/"}}, "a/c/"},
        {"normalize", {{"path", ""}}, "."},
        {"normalize", {{"path", "."}}, "."},
        {"normalize", {{"path", ".."}}, ".."},
        {"normalize", {{"path", "/../a//b"}}, "/a/b"},
        {"normalize", {{"path", "../../a"}}, "../../a"},
        {"join", {{"paths", json::array()}}, "."},
        {"join", {{"paths", {"a", "b/", "../c"}}}, "a/c"},
        {"join", {{"paths", {"/x", "y/"}}}, "/x/y/"},
        {"resolve", {{"paths", {"a", "../b"}}}, "/work/dir/b"},
        {"resolve", {{"paths", {"a", "/etc", "x"}}}, "/etc/x"},
        {"dirname", {{"path", "/x/y/z.txt"}}, "/x/y"},
        {"dirname", {{"path", "/x"}}, "/"},
        {"dirname", {{"path", "/"}}, {{"error", "path does not have a parent"}}},
        {"dirname", {{"path", ""}}, {{"error", "path does not have a parent"}}},
        {"extname", {{"path", "/x/a.tar.gz"}}, "gz"},
        {"extname", {{"path", "/x/archive"}}, {{"error", "path does not have an extension"}}},
        {"extname", {{"path", "/x/.bashrc"}}, "bashrc"},
        {"basename", {{"path", "/x/report.txt"}, {"ext", ".txt"}}, "report"},
        {"basename", {{"path", "/x/report.txt"}, {"ext", "pdf"}}, "report.txt"},
        {"basename", {{"path", "/x/dir/"}}, "dir"},
        {"basename", {{"path", "/"}}, {{"error", "path does not have a basename"}}},
        {"basename", {{"path", "a/.."}}, {{"error", "path does not have a basename"}}},
        {"is_absolute", {{"path", "/a"}}, true},
        {"is_absolute", {{"path", "a"}}, false},
        {"join",
         {{"paths", "a"}},
         {{"error", "invalid args `paths` for command `join`: invalid type: string \"a\", "
                    "expected a sequence"}}},
    };
    for (const Case& c : cases) {
        // Many cases share a command, so a failure also prints the payload to tell them apart.
        EXPECT_EQ(valueOf(run(path, c.command, c.payload)), c.expected)
            << c.command << " " << c.payload.dump();
    }
    EXPECT_FALSE(run(path, "resolve_resource"));
}

TEST_F(CommandsTest, ResourcesCloseSearchesWebViewWindowThenApplication) {
    const Plugin resources = makeResourcesPlugin(environment.dependencies());
    const ResourceId inWebview = environment.webview.add(std::make_shared<Resource>()).value();
    const ResourceId inWindow = environment.window.add(std::make_shared<Resource>()).value();
    const ResourceId inApp = environment.app.add(std::make_shared<Resource>()).value();
    // Each id is closed twice: the first close finds the resource in whichever store has it, and
    // the second must fail in all three. This relies on the ids being distinct, since with equal
    // ids the second close would remove the entry of the next store and succeed.
    for (ResourceId id : {inWebview, inWindow, inApp}) {
        EXPECT_EQ(valueOf(run(resources, "close", json{{"rid", id}})), nullptr);
        EXPECT_EQ(valueOf(run(resources, "close", json{{"rid", id}})),
                  (json{{"error", "The resource id " + std::to_string(id) + " is invalid."}}));
    }
    // The sum shows that each close really took its resource out of a store, rather than only
    // answering null.
    EXPECT_EQ(environment.webview.size() + environment.window.size() + environment.app.size(), 0u);
}

TEST_F(CommandsTest, ImagesRoundTripThroughTheWebViewsStore) {
    const Plugin image = makeImagePlugin(environment.dependencies());
    // Two pixels of four bytes each, which is what a width of 2 and a height of 1 require: 2 x 1 x
    // 4 = 8.
    const std::vector<std::uint8_t> pixels = {255, 0, 0, 255, 0, 255, 0, 128};
    const json rid =
        valueOf(run(image, "new", json{{"rgba", pixels}, {"width", 2}, {"height", 1}}));
    ASSERT_TRUE(rid.is_number_unsigned()) << rid;
    EXPECT_EQ(environment.webview.size(), 1u);
    const auto size = run(image, "size", json{{"rid", rid}});
    ASSERT_TRUE(size);
    // Compared as text, because a parsed `nlohmann::json` object sorts its members by name and the
    // order would be lost.
    EXPECT_EQ(size->json, R"({"width":2,"height":1})"); // members in this order
    const auto bytes = run(image, "rgba", json{{"rid", rid}});
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->kind, BridgeResponse::Kind::OkRaw);
    EXPECT_EQ(bytes->bytes, pixels);

    // Not an image, or no such id in this web view's store.
    const ResourceId other = environment.webview.add(std::make_shared<Resource>()).value();
    // A valid image of one pixel, so only its place can be the reason for the failure. The image
    // commands don't go on to the window's store, unlike `close` of the resources plugin.
    const ResourceId inWindow =
        environment.window.add(ImageResource::make(std::vector<std::uint8_t>(4), 1, 1).value())
            .value();
    // A resource of the wrong kind and an id from another store get the same text as an unknown
    // id.
    for (ResourceId id : {other, inWindow}) {
        for (const char* command : {"rgba", "size"}) {
            EXPECT_EQ(valueOf(run(image, command, json{{"rid", id}})),
                      (json{{"error", "The resource id " + std::to_string(id) + " is invalid."}}));
        }
    }
}

TEST_F(CommandsTest, ImagesAreMadeOnlyFromExactlyWidthTimesHeightTimesFourBytes) {
    const Plugin image = makeImagePlugin(environment.dependencies());
    struct Case {
        json payload;
        std::string error;
    };
    // The second case needs 4294967295 x 4294967295 x 4 bytes, more than 64 bits can hold. The
    // exact figure in the text shows that the product is not cut short on the way. In the third
    // case the count of 4 is right, but 300 does not fit in a byte, so the decoding of the
    // argument fails.
    const Case cases[] = {
        {{{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}},
         "invalid RGBA data: a 1x1 image has 4 bytes, found 3"},
        {{{"rgba", json::array()}, {"width", 4294967295u}, {"height", 4294967295u}},
         "invalid RGBA data: a 4294967295x4294967295 image has 73786976260478468100 bytes, "
         "found 0"},
        {{{"rgba", {1, 2, 3, 300}}, {"width", 1}, {"height", 1}},
         "invalid args `rgba` for command `new`: invalid value: integer `300`, expected u8"},
        {{{"rgba", {1, 2, 3, 4}}, {"width", 1}},
         "invalid args `height` for command `new`: command new missing required key height"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valueOf(run(image, "new", c.payload)), (json{{"error", c.error}}))
            << c.payload.dump();
    }
    // None of the refused images was left in the store. This must be checked before the next call,
    // which does add one.
    EXPECT_EQ(environment.webview.size(), 0u);
    // The size rule holds without an exception: 0 x 7 x 4 = 0 bytes, which is what the empty array
    // supplies.
    EXPECT_EQ(valueOf(run(image, "new", json{{"rgba", json::array()}, {"width", 0}, {"height", 7}}))
                  .is_number(),
              true); // an empty image is still an image
    for (const char* command : {"from_bytes", "from_path"}) {
        // One payload carries the arguments of both commands, `bytes` for the first and `path` for
        // the second, so the loop need not tell them apart.
        const json answer = valueOf(run(image, command, json{{"bytes", {1}}, {"path", "/etc/x"}}));
        // Must stop the test when there is no error, because `[]` on a constant JSON object needs
        // the key to exist.
        ASSERT_TRUE(answer.contains("error")) << command;
        EXPECT_NE(answer["error"].get<std::string>().find("ICO or PNG"), std::string::npos);
    }
}

// The page API sends the pixels as the payload's bytes (an array of numbers by script messages),
// with the size as JSON in a header; the arguments are checked with the words of the JSON form.
TEST_F(CommandsTest, ImagesMadeFromBytesTakeTheirSizeFromTheHeader) {
    const Plugin image = makeImagePlugin(environment.dependencies());
    const Bytes pixels = {9, 8, 7, 6, 5, 4, 3, 2};
    struct Case {
        // Holds either bytes or JSON, the two forms in which the pixels can arrive.
        Payload payload;
        std::string size; // the header's text
        json expected;    // true: an image with `pixels`
    };
    // A header holding `[2,1]` is valid JSON but has no members, so it fails as a missing width. A
    // header cut off in the middle is no JSON at all, and the error then names the header instead
    // of an argument. An expected text that ends in a colon and a space is only the beginning of
    // the real one.
    const Case cases[] = {
        {pixels, R"({"width":2,"height":1})", true},
        {json(pixels), R"({"height":1,"width":2})", true}, // by script messages
        {pixels,
         R"({"width":1,"height":1})",
         {{"error", "invalid RGBA data: a 1x1 image has 4 bytes, found 8"}}},
        {pixels,
         R"({"height":1})",
         {{"error",
           "invalid args `width` for command `new`: command new missing required key width"}}},
        {pixels,
         R"({"width":"2","height":1})",
         {{"error", "invalid args `width` for command `new`: invalid type: string \"2\", "
                    "expected u32"}}},
        {pixels,
         "[2,1]",
         {{"error",
           "invalid args `width` for command `new`: command new missing required key width"}}},
        {pixels,
         "{\"width\":2,",
         {{"error", "invalid args `Shell-Image-Size` for command `new`: "}}},
        {json({1, 2, 300}),
         R"({"width":1,"height":1})",
         {{"error",
           "invalid args `rgba` for command `new`: invalid value: integer `300`, expected u8"}}},
    };
    for (const Case& c : cases) {
        // The header is sent in lower case while the error text spells it `Shell-Image-Size`, so
        // the lookup ignores case.
        const json answer = valueOf(run(image, "new", c.payload, {{"shell-image-size", c.size}}));
        // An expected error is an object, which never equals `true`, so this comparison separates
        // the successes from the failures.
        if (c.expected == true) {
            ASSERT_TRUE(answer.is_number_unsigned()) << c.size << " " << answer;
            const auto bytes = run(image, "rgba", json{{"rid", answer}});
            ASSERT_TRUE(bytes);
            // Read back through the plugin, so pixels sent as an array of numbers are shown to be
            // stored as the same bytes as those sent raw.
            EXPECT_EQ(bytes->bytes, pixels);
        } else if (c.expected["error"].get<std::string>().ends_with(": ")) {
            // A parse error: its position and the parser's words follow.
            ASSERT_TRUE(answer.contains("error")) << answer;
            // The check stops after the word `column`, so it does not depend on the exact column
            // or on the wording the JSON library puts after it.
            EXPECT_TRUE(answer["error"].get<std::string>().starts_with(
                c.expected["error"].get<std::string>() + "parse error at line 1, column"))
                << answer;
        } else {
            EXPECT_EQ(answer, c.expected) << c.size;
        }
    }
}

} // namespace
} // namespace dovrel
