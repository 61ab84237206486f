// The engine's sandbox around the processes that run pages: what such a process can see, and what
// the program says when the sandbox cannot start.
#include "app/AppContext.h"
#include "tests/e2e/support/AppHarness.h"
#include "tests/e2e/support/Desktop.h"
#include "tests/e2e/support/Page.h"
#include "tests/e2e/support/ProcessMemory.h"
#include "tests/e2e/support/TestServer.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

namespace dovrel::e2e {
namespace {

namespace fs = std::filesystem;

class SandboxTest : public ::testing::Test {
protected:
    SandboxTest() : server(runDirectory()) {
        server.route("/desktop", [](const ServedRequest&) {
            return ServedResponse{.body = "<!doctype html><p id=shown>desktop</p>"};
        });
    }
    std::size_t requestsFor(const std::string& path) {
        return std::size_t(std::ranges::count(server.requests(), path, &ServedRequest::path));
    }
    // The program in a mount namespace of its own where the sandbox launcher is a program that
    // only fails, with `environment` (NAME=value words) added.
    std::vector<std::string> withBrokenLauncher(const std::vector<std::string>& environment) {
        std::vector<std::string> argv = {
            "unshare", "--map-root-user",
            "--mount", "sh",
            "-c",      "mount --bind /bin/false /usr/bin/bwrap && exec env \"$@\"",
            "sh"};
        argv.insert(argv.end(), environment.begin(), environment.end());
        for (const std::string& word :
             {std::string(DOVREL_E2E_APP), std::string("--host"), server.host(),
              std::string("--certificate"), server.certificatePath()}) {
            argv.push_back(word);
        }
        return argv;
    }

    TestServer server;
    AppHarness harness;
};

fs::path linkTarget(const fs::path& link) {
    std::error_code error;
    return fs::read_symlink(link, error);
}

TEST_F(SandboxTest, APageProcessHasItsOwnMountsAndSeesNoneOfTheUsersFiles) {
    // A file of the user's, outside the engine's data and cache folders.
    const fs::path planted = fs::path(runDirectory()) / "private-notes.txt";
    std::ofstream(planted) << "not for pages";
    const fs::path extensionFolder =
        fs::canonical("/proc/self/exe").parent_path().parent_path() / "lib/dovrel/web-extensions";
    harness.run(
        buildAppContextFor(server.host(), server.certificatePem()).value(), [&](Application& app) {
            WebKitWebView* view = engineView(app);
            ASSERT_TRUE(waitForPageAt(view, "https://" + server.host() + "/desktop"));
            const std::vector<int> pages = descendantsOf(getpid(), kWebProcessCommand);
            ASSERT_FALSE(pages.empty());
            const fs::path ourMounts = linkTarget("/proc/self/ns/mnt");
            ASSERT_FALSE(ourMounts.empty());
            for (int pid : pages) {
                const fs::path proc = "/proc/" + std::to_string(pid);
                EXPECT_NE(linkTarget(proc / "ns/mnt"), ourMounts) << pid;
                // Its view of the files: the program's extension folder is bound in…
                EXPECT_TRUE(fs::exists(proc / "root" / extensionFolder.relative_path())) << pid;
                // …the user's file is not, though this process sees it.
                ASSERT_TRUE(fs::exists(planted));
                EXPECT_FALSE(fs::exists(proc / "root" / planted.relative_path())) << pid;
            }
            // The extension works inside: the page's document reports itself.
            EXPECT_TRUE(waitUntilPage(view, "!!document.getElementById('shown')"));
        });
}

TEST_F(SandboxTest, WhenTheSandboxCannotStartTheProgramSaysWhyInsteadOfShowingPages) {
    {
        ChildProcess app(withBrokenLauncher({}));
        ASSERT_TRUE(app.waitForExit()) << app.stderrText();
        // A start-up failure, reported as one: the cause and the engine's switch on one line.
        EXPECT_FALSE(app.exitedNormally());
        EXPECT_EQ(app.terminationSignal(), SIGABRT) << app.stderrText();
        EXPECT_NE(app.stderrText().find(
                      "Failed to setup app: the page's process could not start: the engine's "
                      "sandbox cannot start (/usr/bin/bwrap: Child process exited with code 1); it "
                      "needs bubblewrap (/usr/bin/bwrap) and user namespaces, or "
                      "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 runs pages without it\n"),
                  std::string::npos)
            << app.stderrText();
        EXPECT_EQ(requestsFor("/desktop"), 0u);
    }
    // The user's way out, which the program never takes by itself: the engine's switch.
    ChildProcess app(withBrokenLauncher({"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1"}));
    ASSERT_TRUE(spinUntil([&] { return requestsFor("/desktop") > 0 || app.exited(); }))
        << app.stderrText();
    ASSERT_FALSE(app.exited()) << app.stderrText();
    EXPECT_EQ(closeWindowOf(app), 0) << app.stderrText();
}

} // namespace
} // namespace dovrel::e2e
