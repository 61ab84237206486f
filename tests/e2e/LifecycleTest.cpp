// How the real program ends: closing its window, the quit shortcut, no display; and what it
// keeps across a restart (cookies). Each runs the application as a child process.
#include "tests/e2e/support/Desktop.h"
#include "tests/e2e/support/ProcessMemory.h"
#include "tests/e2e/support/TestServer.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>

namespace dovrel::e2e {
namespace {

class LifecycleTest : public ::testing::Test {
protected:
    LifecycleTest() : server(runDirectory()) {
        server.route("/desktop", [](const ServedRequest&) {
            return ServedResponse{.body = "<!doctype html><p>desktop</p>"};
        });
    }
    std::vector<std::string> appCommand() {
        return {DOVREL_E2E_APP, "--host", server.host(), "--certificate", server.certificatePath()};
    }
    std::size_t requestsFor(const std::string& path) {
        return std::size_t(std::ranges::count(server.requests(), path, &ServedRequest::path));
    }

    TestServer server;
};

TEST_F(LifecycleTest, ClosingTheWindowEndsTheProcessWithStatusZero) {
    ChildProcess app(appCommand());
    ASSERT_TRUE(spinUntil([] { return findWindow("Dovrel").has_value(); }));
    ASSERT_EQ(runCommand({"wmctrl", "-c", "Dovrel"}).status, 0);
    ASSERT_TRUE(app.waitForExit()) << "still running after the close request";
    EXPECT_TRUE(app.exitedNormally()) << app.stderrText();
    EXPECT_EQ(app.exitStatus(), 0);
}

// A page whose script never returns does not outlive the program: its process ends with it.
TEST_F(LifecycleTest, APageProcessStillRunningAScriptEndsWithTheProgram) {
    server.route("/desktop", [](const ServedRequest&) {
        return ServedResponse{.body = "<!doctype html><script>setTimeout(() => { for (;;) {} }, "
                                      "0)</script><p>spinning</p>"};
    });
    ChildProcess app(appCommand());
    ASSERT_TRUE(spinUntil([] { return findWindow("Dovrel").has_value(); }));
    ASSERT_TRUE(spinUntil([&] { return requestsFor("/desktop") > 0; }));
    std::vector<int> pages;
    ASSERT_TRUE(
        spinUntil([&] { return !(pages = descendantsOf(app.pid(), kWebProcessCommand)).empty(); }));
    ASSERT_EQ(runCommand({"wmctrl", "-c", "Dovrel"}).status, 0);
    ASSERT_TRUE(app.waitForExit()) << "still running after the close request";
    EXPECT_EQ(app.exitStatus(), 0) << app.stderrText();
    // Gone with the program, not seconds later when the engine's process notices by itself.
    EXPECT_TRUE(spinUntil(
        [&] { return std::ranges::none_of(pages, [](int pid) { return ::kill(pid, 0) == 0; }); },
        2s))
        << "a page process outlived the program";
}

// A data folder and a download folder on a full file system: the program starts and shows its
// page, and says for each folder what will not be kept.
TEST_F(LifecycleTest, AFullDataOrDownloadFolderIsNamedWithWhatWillNotBeKept) {
    const std::string run = runDirectory();
    // Each folder its own small file system, filled (the mount namespace is the command's own).
    ChildProcess app({"unshare", "--map-root-user", "--mount", "sh", "-c",
                      "for d in \"$XDG_DATA_HOME\" \"$0\"; do mkdir -p \"$d\" && "
                      "mount -t tmpfs -o size=64k none \"$d\" && "
                      "{ dd if=/dev/zero of=\"$d/fill\" bs=4k 2>/dev/null || true; }; done; "
                      "exec \"$@\"",
                      run + "/downloads", DOVREL_E2E_APP, "--host", server.host(), "--certificate",
                      server.certificatePath()});
    ASSERT_TRUE(spinUntil([&] { return app.exited() || requestsFor("/desktop") > 0; }))
        << app.stderrText();
    ASSERT_FALSE(app.exited()) << app.stderrText();
    const auto said = [&](const std::string& text) {
        return app.stderrText().find(text) != std::string::npos;
    };
    EXPECT_TRUE(spinUntil([&] {
        return said("cannot be written (No space left on device): cookies and site storage will "
                    "not be kept") &&
               said("dovrel: the download folder " + run +
                    "/downloads cannot be written (No space left on device): downloads will not "
                    "be saved");
    })) << app.stderrText();
    EXPECT_EQ(closeWindowOf(app), 0) << app.stderrText();
}

// Quit and Close Window, through the application menu's shortcuts (the page leaves them).
TEST_F(LifecycleTest, TheQuitAndCloseShortcutsEndTheProcessWithStatusZero) {
    for (const char* shortcut : {"ctrl+q", "ctrl+w"}) {
        ChildProcess app(appCommand());
        std::optional<WindowGeometry> window;
        ASSERT_TRUE(spinUntil([&] { return (window = findWindow("Dovrel")).has_value(); }));
        ASSERT_TRUE(spinUntil([&] { return requestsFor("/desktop") > 0; }));
        ASSERT_EQ(runCommand({"xdotool", "windowactivate", "--sync", window->id}).status, 0);
        // The window has the keyboard before the shortcut is typed at it.
        ASSERT_TRUE(spinUntil([&] {
            const CommandResult focus = runCommand({"xdotool", "getwindowfocus"});
            return focus.status == 0 && focus.out.substr(0, focus.out.find('\n')) == window->id;
        }));
        ASSERT_EQ(runCommand({"xdotool", "key", shortcut}).status, 0);
        ASSERT_TRUE(app.waitForExit()) << "still running after " << shortcut;
        EXPECT_TRUE(app.exitedNormally()) << app.stderrText();
        EXPECT_EQ(app.exitStatus(), 0) << shortcut;
        spinUntil([] { return !findWindow("Dovrel").has_value(); });
    }
}

TEST_F(LifecycleTest, CookiesSetByThePageSurviveARestart) {
    server.route("/desktop", [](const ServedRequest& request) {
        ServedResponse response{.body = "<!doctype html><script>fetch('/stored')</script>"};
        if (!request.headers.contains("cookie")) {
            response.headers.push_back(
                {"Set-Cookie", "session=kept; Max-Age=86400; Secure; Path=/"});
        }
        return response;
    });
    {
        ChildProcess first(appCommand());
        // The page's own follow-up request carries the cookie once the engine has stored it.
        ASSERT_TRUE(spinUntil([&] {
            return std::ranges::any_of(server.requests(), [](const ServedRequest& r) {
                return r.path == "/stored" && r.headers.contains("cookie");
            });
        }));
        ASSERT_TRUE(spinUntil([] { return findWindow("Dovrel").has_value(); }));
        ASSERT_EQ(runCommand({"wmctrl", "-c", "Dovrel"}).status, 0);
        ASSERT_TRUE(first.waitForExit());
        ASSERT_EQ(first.exitStatus(), 0);
    }
    const std::size_t before = server.requests().size();
    ChildProcess second(appCommand());
    ASSERT_TRUE(spinUntil([&] { return requestsFor("/desktop") == 2; }));
    const ServedRequest& again = *std::ranges::find_if(
        server.requests().begin() + std::ptrdiff_t(before), server.requests().end(),
        [](const ServedRequest& r) { return r.path == "/desktop"; });
    ASSERT_TRUE(again.headers.contains("cookie"));
    EXPECT_EQ(again.headers.at("cookie"), "session=kept");
}

std::string activeWindowId() {
    auto active = runCommand({"xdotool", "getactivewindow"});
    return active.status == 0 ? active.out.substr(0, active.out.find('\n')) : "";
}

// One instance per session: a second launch hands over and ends with status 0, and the first
// brings its window back from minimized, raised and focused. The window's class is the
// identifier; a development build holds a bus name of its own.
TEST_F(LifecycleTest, ASecondLaunchHandsOverToTheRunningInstance) {
    ChildProcess first(appCommand());
    std::optional<WindowGeometry> window;
    ASSERT_TRUE(spinUntil([&] { return (window = findWindow("Dovrel")).has_value(); }));
    ASSERT_TRUE(spinUntil([&] { return requestsFor("/desktop") == 1; }));
    const std::string windowClass = runCommand({"xprop", "-id", window->id, "WM_CLASS"}).out;
    EXPECT_NE(windowClass.find(R"("com.dovrel.desktop", "com.dovrel.desktop")"), std::string::npos)
        << windowClass;
    EXPECT_TRUE(busNameHasOwner("com.dovrel.desktop.Devel"));
    EXPECT_FALSE(busNameHasOwner("com.dovrel.desktop"));

    ASSERT_EQ(runCommand({"xdotool", "windowminimize", "--sync", window->id}).status, 0);
    ASSERT_TRUE(spinUntil([] { return !findWindow("Dovrel").has_value(); }));

    ChildProcess second(appCommand());
    ASSERT_TRUE(second.waitForExit());
    EXPECT_TRUE(second.exitedNormally()) << second.stderrText();
    EXPECT_EQ(second.exitStatus(), 0) << second.stderrText();
    EXPECT_TRUE(spinUntil([&] {
        auto shown = findWindow("Dovrel");
        return shown && shown->id == window->id && activeWindowId() == window->id;
    })) << "active: "
        << activeWindowId();
    // One window shows (GDK's hidden client-leader window bears the application's name too).
    auto all = runCommand({"xdotool", "search", "--onlyvisible", "--name", "^Dovrel$"});
    EXPECT_EQ(std::ranges::count(all.out, '\n'), 1) << all.out;
    EXPECT_FALSE(first.exited());
    EXPECT_EQ(requestsFor("/desktop"), 1u); // the second launch loaded nothing

    // Once the first has ended, a launch runs on its own again.
    ASSERT_EQ(runCommand({"wmctrl", "-c", "Dovrel"}).status, 0);
    ASSERT_TRUE(first.waitForExit());
    ChildProcess third(appCommand());
    ASSERT_TRUE(spinUntil([&] { return requestsFor("/desktop") == 2; }));
    ASSERT_TRUE(spinUntil([] { return findWindow("Dovrel").has_value(); }));
    EXPECT_FALSE(third.exited());
}

// The launcher's start-up id reaches the running instance through the hand-over, which presents
// its window with it: the window system sees the id and the time of the user's action.
TEST_F(LifecycleTest, ASecondLaunchPassesItsLaunchersTokenToTheRunningInstance) {
    ChildProcess first(appCommand());
    std::optional<WindowGeometry> window;
    ASSERT_TRUE(spinUntil([&] { return (window = findWindow("Dovrel")).has_value(); }));
    ASSERT_TRUE(spinUntil([&] { return requestsFor("/desktop") == 1; }));
    ASSERT_EQ(runCommand({"xdotool", "windowminimize", "--sync", window->id}).status, 0);
    ASSERT_TRUE(spinUntil([] { return !findWindow("Dovrel").has_value(); }));

    const std::string token = "launcher-7-test-dovrel-0_TIME4242";
    std::vector<std::string> command = {"/usr/bin/env", "DESKTOP_STARTUP_ID=" + token};
    for (const std::string& word : appCommand()) {
        command.push_back(word);
    }
    ChildProcess second(command, {"XDG_ACTIVATION_TOKEN"});
    ASSERT_TRUE(second.waitForExit());
    EXPECT_EQ(second.exitStatus(), 0) << second.stderrText();
    EXPECT_TRUE(spinUntil([&] {
        return runCommand({"xprop", "-id", window->id, "_NET_STARTUP_ID"}).out.find(token) !=
               std::string::npos;
    })) << runCommand({"xprop", "-id", window->id}).out;
    EXPECT_TRUE(spinUntil([&] {
        auto shown = findWindow("Dovrel");
        return shown && shown->id == window->id;
    }));
    ASSERT_EQ(runCommand({"wmctrl", "-c", "Dovrel"}).status, 0);
    ASSERT_TRUE(first.waitForExit());
}

// Under a Wayland compositor (the fixture's --wayland display): the window reaches it with the
// desktop file's app id, by which the compositor finds the application's name and icon, and its
// title; a second launch hands over, and the running instance shows still one window. What the
// program says to the compositor is read from its protocol log (WAYLAND_DEBUG).
TEST_F(LifecycleTest, OnWaylandTheCompositorKnowsTheAppAndASecondLaunchHandsOver) {
    std::vector<std::string> logged = {"/usr/bin/env", "WAYLAND_DEBUG=client"};
    for (const std::string& word : appCommand()) {
        logged.push_back(word);
    }
    ChildProcess first(logged);
    const auto said = [&](const std::string& request) {
        return first.stderrText().find(request) != std::string::npos;
    };
    const auto toplevels = [&] {
        const std::string& log = first.stderrText();
        std::size_t count = 0;
        for (std::size_t at = log.find(".get_toplevel("); at != std::string::npos;
             at = log.find(".get_toplevel(", at + 1)) {
            ++count;
        }
        return count;
    };
    ASSERT_TRUE(spinUntil([&] { return requestsFor("/desktop") == 1; }));
    ASSERT_TRUE(spinUntil([&] {
        return said(R"(.set_app_id("com.dovrel.desktop"))") && said(R"(.set_title("Dovrel"))");
    })) << first.stderrText().substr(0, 4000);
    EXPECT_EQ(toplevels(), 1u);

    ChildProcess second(appCommand());
    ASSERT_TRUE(second.waitForExit());
    EXPECT_TRUE(second.exitedNormally()) << second.stderrText();
    EXPECT_EQ(second.exitStatus(), 0) << second.stderrText();
    spinFor(500ms); // nothing must follow: a first instance that was ending would be gone by now
    EXPECT_FALSE(first.exited()) << first.stderrText().substr(0, 4000);
    EXPECT_EQ(toplevels(), 1u);
    EXPECT_EQ(requestsFor("/desktop"), 1u); // the second launch loaded nothing
}

// Without a session bus nobody can be asked: every launch runs on its own, as before.
TEST_F(LifecycleTest, WithoutASessionBusEveryLaunchRunsOnItsOwn) {
    std::vector<std::string> command = {
        "/usr/bin/env", "DBUS_SESSION_BUS_ADDRESS=unix:path=" + runDirectory() + "/no-bus"};
    for (const std::string& part : appCommand()) {
        command.push_back(part);
    }
    ChildProcess first(command);
    ASSERT_TRUE(spinUntil([&] { return requestsFor("/desktop") == 1; }));
    ChildProcess second(command);
    ASSERT_TRUE(spinUntil([&] { return requestsFor("/desktop") == 2; }));
    EXPECT_TRUE(spinUntil([] {
        auto shown = runCommand({"xdotool", "search", "--onlyvisible", "--name", "^Dovrel$"});
        return std::ranges::count(shown.out, '\n') == 2;
    }));
    EXPECT_FALSE(first.exited()) << first.stderrText();
    EXPECT_FALSE(second.exited()) << second.stderrText();
}

TEST_F(LifecycleTest, WithoutADisplayTheProgramFailsWithTheStartupMessage) {
    ChildProcess app({DOVREL_BINARY}, {"DISPLAY", "WAYLAND_DISPLAY"});
    ASSERT_TRUE(app.waitForExit());
    EXPECT_FALSE(app.exitedNormally());
    EXPECT_EQ(app.terminationSignal(), SIGABRT);
    EXPECT_NE(app.stderrText().find("error while running Dovrel: "), std::string::npos)
        << app.stderrText();
}

} // namespace
} // namespace dovrel::e2e
