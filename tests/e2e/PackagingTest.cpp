// What packaging changes in the program a page talks to: the packaging kind. The build tree's
// program answers "app"; a copy whose marker the packaging step overwrote answers "deb".
#include "tests/e2e/support/Desktop.h"
#include "tests/e2e/support/TestServer.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace dovrel::e2e {
namespace {

std::string packagingKindOf(const std::string& program) {
    TestServer server(runDirectory());
    server.route("/desktop", [](const ServedRequest&) {
        return ServedResponse{.body = R"(<!doctype html><script>
            window.__SHELL__.app.getBundleType().then(
                (kind) => fetch('/kind?' + kind), (e) => fetch('/kind?failed:' + e));
        </script>)"};
    });
    ChildProcess app({program, "--host", server.host(), "--certificate", server.certificatePath()});
    std::string kind;
    spinUntil([&] {
        for (const ServedRequest& request : server.requests()) {
            if (request.path == "/kind") {
                kind = request.query;
                return true;
            }
        }
        return false;
    });
    return kind;
}

TEST(PackagingTest, ThePackagedProgramAnswersDebWhereTheBuildTreesAnswersApp) {
    EXPECT_EQ(packagingKindOf(DOVREL_E2E_APP), "app");

    // The copy is laid out as installed: the program in bin/, its web process extension in
    // lib/dovrel/web-extensions/.
    const std::filesystem::path root = runDirectory() + "/packaged";
    const std::filesystem::path extension(DOVREL_WEB_EXTENSION);
    std::filesystem::create_directories(root / "bin");
    std::filesystem::create_directories(root / "lib/dovrel/web-extensions");
    std::filesystem::copy_file(extension,
                               root / "lib/dovrel/web-extensions" / extension.filename());
    const std::string packaged = (root / "bin/packaged-app").string();
    std::filesystem::copy_file(DOVREL_E2E_APP, packaged);
    ASSERT_EQ(runCommand({DOVREL_SET_BUNDLE_MARKER, packaged, "__DOVREL_BUNDLE_TYPE_MARK__",
                          "__DOVREL_BUNDLE_TYPE_DEB___"})
                  .status,
              0);
    EXPECT_EQ(packagingKindOf(packaged), "deb");
    // The marker is there once: a second pass finds nothing to overwrite.
    EXPECT_NE(runCommand({DOVREL_SET_BUNDLE_MARKER, packaged, "__DOVREL_BUNDLE_TYPE_MARK__",
                          "__DOVREL_BUNDLE_TYPE_DEB___"})
                  .status,
              0);
}

} // namespace
} // namespace dovrel::e2e
