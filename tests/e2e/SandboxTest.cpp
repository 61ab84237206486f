// The engine's sandbox around the processes that run pages: what such a process can see, and what
// the program says when the sandbox cannot start.
#include "app/AppContext.h"
#include "platform/gtk/GtkSandbox.h"
#include "tests/e2e/support/DesktopTest.h"
#include "tests/e2e/support/ProcessMemory.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

namespace dovrel::e2e {
namespace {

namespace fs = std::filesystem;

class SandboxTest : public DesktopTest {
protected:
    SandboxTest() : DesktopTest("<!doctype html><p id=shown>desktop</p>") {}
    std::size_t requestsFor(const std::string& path) {
        return std::size_t(std::ranges::count(server.requests(), path, &ServedRequest::path));
    }
    // The program in a mount namespace of its own where `program` is replaced by `replacement`,
    // with `environment` (NAME=value words) added.
    std::vector<std::string> withReplaced(const std::string& program,
                                          const std::string& replacement,
                                          const std::vector<std::string>& environment) {
        std::vector<std::string> argv = {
            "unshare", "--map-root-user",
            "--mount", "sh",
            "-c",      "mount --bind " + replacement + " " + program + " && exec env \"$@\"",
            "sh"};
        argv.insert(argv.end(), environment.begin(), environment.end());
        for (const std::string& word :
             {std::string(DOVREL_E2E_APP), std::string("--host"), server.host(),
              std::string("--certificate"), server.certificatePath()}) {
            argv.push_back(word);
        }
        return argv;
    }
};

fs::path linkTarget(const fs::path& link) {
    std::error_code error;
    return fs::read_symlink(link, error);
}

// One line of a process's mountinfo: where a mount is seen, what of its filesystem it shows,
// whether it is writable, and the filesystem's type.
struct Mount {
    std::string root;
    std::string point;
    bool writable = false;
    std::string type;
};

std::vector<Mount> mountsOf(int pid) {
    std::vector<Mount> mounts;
    std::ifstream info("/proc/" + std::to_string(pid) + "/mountinfo");
    for (std::string line; std::getline(info, line);) {
        std::istringstream fields(line);
        std::string id, parent, device, root, point, options, field;
        fields >> id >> parent >> device >> root >> point >> options;
        while (fields >> field && field != "-") {
        }
        std::string type;
        fields >> type;
        mounts.push_back({root, point, options.starts_with("rw"), type});
    }
    return mounts;
}

// The user's files, the cookie database and the session bus stay outside a page's process. Of
// the user's files, the engine binds in writable only what it needs: its media-keys salt under
// the data folder, the user's cache folder (its own caches: shaders, media registry), and the
// display's socket on X11 (see docs/NOTES.md: the display is outside any sandbox). The program's
// extension folder is bound in read-only.
TEST_F(SandboxTest, APageProcessHasItsOwnMountsAndSeesNoneOfTheUsersFiles) {
    // A file of the user's, outside the engine's data and cache folders, and the download folder.
    const fs::path planted = fs::path(runDirectory()) / "private-notes.txt";
    std::ofstream(planted) << "not for pages";
    const fs::path downloads = fs::path(runDirectory()) / "downloads";
    fs::create_directories(downloads);
    const fs::path extensionFolder =
        fs::canonical("/proc/self/exe").parent_path().parent_path() / "lib/dovrel/web-extensions";
    auto context = buildAppContextFor(server.host(), server.certificatePem()).value();
    const fs::path data = fs::path(g_get_user_data_dir()) / context.singleInstanceName();
    const fs::path cache = g_get_user_cache_dir();
    // The session bus the program speaks on, where it is a file.
    std::optional<fs::path> bus;
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        address != nullptr && std::string_view(address).starts_with("unix:path=")) {
        const std::string_view path = std::string_view(address).substr(10);
        bus = fs::path(std::string(path.substr(0, path.find(','))));
    }
    onDesktop(context, [&](Application&, WebKitWebView* view) {
        // A cookie the page keeps, so that the cookie database exists on disk.
        page(view, "document.cookie = 'kept=1; max-age=3600'; return true;");
        ASSERT_TRUE(spinUntil([&] { return fs::exists(data / "cookies.sqlite"); }));
        const std::vector<int> pages = descendantsOf(getpid(), kWebProcessCommand);
        ASSERT_FALSE(pages.empty());
        const fs::path ourMounts = linkTarget("/proc/self/ns/mnt");
        ASSERT_FALSE(ourMounts.empty());
        for (int pid : pages) {
            const fs::path proc = "/proc/" + std::to_string(pid);
            const auto seen = [&](const fs::path& path) {
                std::error_code error;
                return fs::exists(proc / "root" / path.relative_path(), error);
            };
            EXPECT_NE(linkTarget(proc / "ns/mnt"), ourMounts) << pid;
            // Its view of the files: the program's extension folder is bound in…
            EXPECT_TRUE(seen(extensionFolder)) << pid;
            // …what this process sees of the user's is not.
            for (const fs::path& hidden : {planted, downloads, data / "cookies.sqlite"}) {
                ASSERT_TRUE(fs::exists(hidden)) << hidden;
                EXPECT_FALSE(seen(hidden)) << pid << " sees " << hidden;
            }
            if (bus) {
                ASSERT_TRUE(fs::exists(*bus)) << *bus;
                EXPECT_FALSE(seen(*bus)) << pid << " sees the session bus " << *bus;
            }
            // What it may write of this machine's files: bound in from outside (a filesystem's
            // path that is not its root), writable, and no kernel filesystem.
            std::vector<std::string> writable;
            bool extensionReadOnly = false;
            for (const Mount& mount : mountsOf(pid)) {
                if (mount.point == extensionFolder.string()) {
                    extensionReadOnly = !mount.writable;
                }
                const bool kernel = mount.type == "proc" || mount.type == "sysfs" ||
                                    mount.type == "devtmpfs" || mount.type == "devpts";
                // The sandbox's own root is a new, empty filesystem: nothing of this machine's.
                if (mount.writable && !kernel && mount.root != "/" && mount.point != "/") {
                    writable.push_back(mount.point);
                }
            }
            EXPECT_TRUE(extensionReadOnly) << pid;
            for (const std::string& point : writable) {
                const bool allowed = point.starts_with((data / "mediakeys").string()) ||
                                     point == cache.string() ||
                                     point.starts_with("/tmp/.X11-unix/X");
                EXPECT_TRUE(allowed) << pid << " may write " << point;
            }
        }
        // The extension works inside: the page's document reports itself.
        EXPECT_TRUE(waitUntilPage(view, "!!document.getElementById('shown')"));
    });
}

TEST_F(SandboxTest, WhenTheSandboxCannotStartTheProgramSaysWhyInsteadOfShowingPages) {
    const std::string needs = "; it needs bubblewrap (/usr/bin/bwrap), xdg-dbus-proxy "
                              "(/usr/bin/xdg-dbus-proxy) and user namespaces, or "
                              "WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1 runs pages without it\n";
    // The launcher fails; the launcher runs but the bus proxy is not a program.
    const fs::path notAProgram = fs::path(runDirectory()) / "not-a-program";
    std::ofstream(notAProgram) << "text";
    fs::permissions(notAProgram, fs::perms::owner_read | fs::perms::owner_write);
    const struct {
        std::string program;
        std::string replacement;
        std::string cause;
    } broken[] = {
        {"/usr/bin/bwrap", "/bin/false", "/usr/bin/bwrap: Child process exited with code 1"},
        {"/usr/bin/xdg-dbus-proxy", notAProgram.string(),
         "/usr/bin/xdg-dbus-proxy is missing or cannot run"},
    };
    for (const auto& b : broken) {
        ChildProcess app(withReplaced(b.program, b.replacement, {}));
        ASSERT_TRUE(app.waitForExit()) << app.stderrText();
        // A start-up failure, reported as one: the cause and the engine's switch on one line.
        EXPECT_FALSE(app.exitedNormally());
        EXPECT_EQ(app.terminationSignal(), SIGABRT) << app.stderrText();
        EXPECT_NE(app.stderrText().find("Failed to setup app: the page's process could not "
                                        "start: the engine's sandbox cannot start (" +
                                        b.cause + ")" + needs),
                  std::string::npos)
            << app.stderrText();
        EXPECT_EQ(requestsFor("/desktop"), 0u);
    }
    // The user's way out, which the program never takes by itself: the engine's switch, which
    // the program names on standard error once.
    ChildProcess app(withReplaced("/usr/bin/bwrap", "/bin/false",
                                  {"WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=1"}));
    ASSERT_TRUE(spinUntil([&] { return requestsFor("/desktop") > 0 || app.exited(); }))
        << app.stderrText();
    ASSERT_FALSE(app.exited()) << app.stderrText();
    EXPECT_EQ(closeWindowOf(app), 0) << app.stderrText();
    const std::string said = app.stderrText();
    const std::string line = std::string(kSandboxOffLine) + "\n";
    EXPECT_NE(said.find(line), std::string::npos) << said;
    EXPECT_EQ(said.find(line), said.rfind(line)) << "once";
}

} // namespace
} // namespace dovrel::e2e
