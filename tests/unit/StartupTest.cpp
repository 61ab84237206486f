// The start-up sequence, the lifecycle and every way the process ends, on the headless backend.
#include "app/Startup.h"

#include "app/BuildConfig.h"
#include "app/CorePlugins.h"
#include "platform/headless/HeadlessPlatform.h"
#include "tests/support/FakeProcessControl.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <pthread.h>

namespace dovrel {
namespace {

using test::FakeProcessControl;

// A test arranges the headless platform and the fake process, then calls `start()`, which runs the
// whole program and comes back once it has ended. Checks that need a live application go into the
// `whileRunning` callback. Checks on how the process ended come after `start()` and read what the
// two fakes have recorded.
class StartupTest : public ::testing::Test {
protected:
    // The environment works on the fixture's own `headless` and `process`, so a test can arrange
    // them before or after this call and read them after the run.
    StartupEnvironment environment() {
        return StartupEnvironment{.platform = headless.platform(), .process = process};
    }
    // Runs start-up; `whileRunning` is posted to the loop once the application is built.
    void start(StartupEnvironment env, std::function<void(Application&)> whileRunning = {}) {
        // This replaces an `onBuilt` already set in `env`; a test that needs its own calls
        // `runApplication` directly. The captures by reference hold because the run ends before
        // `start()` returns.
        env.onBuilt = [&, whileRunning](Application& app) {
            builtState = app.state();
            plugins.clear();
            for (const Plugin& p : app.plugins().plugins()) {
                plugins.push_back(p.name);
            }
            if (whileRunning) {
                // Posted instead of called, because at this point the state is still `Built`. The
                // task runs from the loop, when the state is `Ready` and the main window exists.
                headless.eventLoop.post([&app, whileRunning] { whileRunning(app); });
            }
        };
        // Returns even when start-up fails: the fake process records the exit status or abort
        // message, and the test goes on to check it.
        runApplication(env);
    }

    HeadlessPlatform headless;
    FakeProcessControl process;
    // Stays empty when `onBuilt` is not reached, which is how a test tells that a launch ended
    // before the application was built.
    std::optional<AppState> builtState;
    std::vector<std::string> plugins;
};

// Two applications alive in one process share nothing of their state: each counts its own menu
// objects (the budget is judged per application) and draws its own ids and serials.
TEST_F(StartupTest, TwoApplicationsInOneProcessShareNoMenuCountsIdsOrSerials) {
    start(environment(), [&](Application& first) {
        HeadlessPlatform otherPlatform{kLinuxProfile};
        FakeProcessControl otherProcess;
        // The second application is built by hand beside the running one, with the first one's key
        // and bridge script but its own platform and process.
        Application second(otherPlatform.platform(), otherProcess,
                           std::make_shared<const AppContext>(first.context()), PathEnvironment{},
                           first.invokeKey(), first.bridgeScript());
        // Start-up has installed the first application's menu, but this one did not go through
        // `runApplication`, so its menu has to be installed here for the counts to match.
        second.installDefaultMenu();
        menu::MenuNodes& ours = first.dependencies().menuNodes;
        menu::MenuNodes& theirs = second.dependencies().menuNodes;
        EXPECT_EQ(ours.live(), menu::kDefaultMenuNodes);
        EXPECT_EQ(theirs.live(), menu::kDefaultMenuNodes);
        {
            // Both applications have made the same default menu, so their next id and serial must
            // be equal. With a shared counter, `b` would come out one step after `a`.
            const auto a = ours.make(menu::Kind::MenuItem);
            const auto b = theirs.make(menu::Kind::MenuItem);
            EXPECT_EQ(a->id(), b->id());
            EXPECT_EQ(a->serial(), b->serial());
            // One more and not two: the item made for the other application is still alive here,
            // but is not counted in ours.
            EXPECT_EQ(ours.live(), menu::kDefaultMenuNodes + 1);
        }
        // Leaving the block releases `a`, and the live count falls back with it.
        EXPECT_EQ(ours.live(), menu::kDefaultMenuNodes);
        first.quit();
    });
}

TEST_F(StartupTest, AddsThePluginsInOrderAndCreatesTheMainWindowAtReady) {
    std::optional<AppState> stateAtRun;
    start(environment(), [&](Application& app) {
        stateAtRun = app.state();
        EXPECT_EQ(app.invokeKey().size(), 20u);
        // The key drawn for this run must be the one written into the script, or the page's calls
        // would carry a different key from the application's.
        EXPECT_NE(app.bridgeScript().find(app.invokeKey()), std::string::npos);
        EXPECT_NE(app.bridgeScript().find(R"(JSON.parse('"macos"'))"), std::string::npos);
    });

    // The two states are read at different moments: `builtState` inside `onBuilt`, `stateAtRun`
    // from the first task the loop runs.
    EXPECT_EQ(builtState, AppState::Built);
    EXPECT_EQ(stateAtRun, AppState::Ready);
    // Comparing whole vectors checks the order as well as the set, so adding or moving a plugin
    // means changing this list.
    EXPECT_EQ(plugins,
              (std::vector<std::string>{"notification", "path", "event", "window", "webview", "app",
                                        "resources", "image", "menu", "__SHELL_CHANNEL__"}));
    EXPECT_EQ(headless.windowSystem.windowsCreated(), 1);
}

TEST_F(StartupTest, MainWindowIsCentredWithItsLimitsAndLoadsTheDesktopPage) {
    // Set before start-up, since the window's position is worked out from the monitor while the
    // window is created.
    headless.windowSystem.setMonitors({Monitor{.name = "retina",
                                               .bounds = {0, 0, 1440, 900},
                                               .workArea = {0, 25, 1440, 875},
                                               .scaleFactor = 2}});
    WindowOptions options;
    WebViewOptions webview;
    start(environment(), [&](Application&) {
        // Copied into locals while the window and web view exist, so that the checks after the run
        // do not depend on their lifetime.
        options = headless.windowSystem.window("main")->options();
        webview = headless.windowSystem.webview("main")->options();
    });
    EXPECT_EQ(options.title, "Dovrel");
    EXPECT_EQ(options.contentSize, (LogicalSize{1280, 840}));
    EXPECT_EQ(options.minContentSize, (LogicalSize{1024, 700}));
    EXPECT_FALSE(options.maxContentSize);
    // Centred in the work area, not in the full bounds: x is (1440 - 1280) / 2 = 80, and y is the
    // work area's top, 25, plus (875 - 840) / 2 = 17.5. The scale factor of 2 does not enter, as
    // these are logical units.
    EXPECT_EQ(options.contentPosition, (LogicalPosition{80, 25 + 17.5}));
    EXPECT_TRUE(options.resizable && options.closable && options.minimizable &&
                options.maximizable && options.decorations && options.visible && options.focus);
    ASSERT_TRUE(options.icon);
    // Four bytes for each pixel, so 4096 bytes are 1024 pixels.
    EXPECT_EQ(options.icon->rgba.size(), 4096u);

    EXPECT_EQ(webview.label, "main");
    EXPECT_EQ(webview.url, "https://" + std::string(build::kWebHost) + "/desktop");
    EXPECT_EQ(webview.customSchemes, (std::vector<std::string>{"ipc", "shell"}));
    EXPECT_EQ(webview.framePostFunction, "__SHELL_IPC_POST__");
    EXPECT_EQ(webview.dataStoreName, buildAppContext()->singleInstanceName());
    // ipc, marker, sender, metadata, init bundle; notification, path, event, window and webview
    // plugin scripts; the ten global API scripts (core, event, image, app, path, menu, window,
    // webview, end, notification).
    EXPECT_EQ(webview.userScripts.size(), 20u);
}

TEST_F(StartupTest, BuildsTheContextOnAThreadWithAnEightMiBStack) {
    std::size_t stackSize = 0;
    bool onOtherThread = false;
    // Taken here, on the thread that calls `start()`, because `pthread_self()` inside the callback
    // names the thread that builds the context.
    const pthread_t mainThread = pthread_self();
    auto env = environment();
    // The replacement measures the thread it is called on and then builds the real context, so the
    // rest of start-up goes on as usual.
    env.buildContext = [&]() -> Result<AppContext> {
        pthread_attr_t attributes;
        // Fills `attributes` from the running thread, which gives the stack it really has. This
        // GNU extension initialises the object itself, so it needs the matching destroy below.
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stackSize);
        pthread_attr_destroy(&attributes);
        onOtherThread = !pthread_equal(pthread_self(), mainThread);
        return buildAppContext();
    };
    start(std::move(env));
    EXPECT_TRUE(onOtherThread);
    EXPECT_GE(stackSize, 8u * 1024 * 1024);
    // The upper bound leaves up to 1 MiB for rounding by the system, yet fails if the thread gets
    // a much larger stack than asked for.
    EXPECT_LT(stackSize, 9u * 1024 * 1024);
}

TEST_F(StartupTest, ClosingTheLastWindowEndsWithStatusZeroAfterExitProcessing) {
    int exitEvents = 0;
    // Starts at a value the store cannot have here, so a listener that did not run shows up as 99
    // and is not mistaken for an empty store.
    std::size_t storeSizeAtExit = 99;
    start(environment(), [&](Application& app) {
        app.resources().add(std::make_shared<Resource>()).value();
        // Gives the web view's own store an entry too, so the window closes while both kinds of
        // store are in use.
        app.windows().webviewResources("main")->add(std::make_shared<Resource>());
        app.addExitListener([&] {
            ++exitEvents;
            storeSizeAtExit = app.resources().size();
        });
        // The close takes effect within this call: the next two lines already find the window
        // gone. Exit processing does not; it follows after this task.
        headless.windowSystem.window("main")->requestClose();
        EXPECT_EQ(app.window("main"), nullptr);
        EXPECT_EQ(headless.windowSystem.window("main"), nullptr); // native window released
        EXPECT_EQ(app.resources().size(), 1u);                    // not yet: exit processing
    });
    EXPECT_EQ(exitEvents, 1);
    EXPECT_EQ(storeSizeAtExit, 1u); // the exit event comes before the stores are emptied
    EXPECT_EQ(process.exitStatus, 0);
    EXPECT_FALSE(process.abortMessage);
    // The program ended the loop itself; it did not merely run out of tasks, which the next line
    // rules out.
    EXPECT_TRUE(headless.eventLoop.quitCalled());
    EXPECT_FALSE(headless.eventLoop.endedIdle());
}

TEST_F(StartupTest, QuitEndsWithStatusZeroWithoutAnExitRequest) {
    int exitEvents = 0;
    bool windowStillOpen = false;
    std::size_t webviewStoreAfter = 99;
    start(environment(), [&](Application& app) {
        app.windows().webviewResources("main")->add(std::make_shared<Resource>());
        app.addExitListener([&] { ++exitEvents; });
        // The quit comes from the loop, as from the system, and not through `app.quit()`. Exit
        // processing is complete when the call returns, which lets the lines below look at its
        // effects from the same task.
        headless.eventLoop.requestQuit();
        // The window was never closed: the process ends around it.
        windowStillOpen = headless.windowSystem.window("main") != nullptr;
        // The store can still be reached because its window is open. It held one resource, so the
        // 0 expected below shows that exit processing emptied it without a close.
        webviewStoreAfter = app.windows().webviewResources("main")->size();
    });
    EXPECT_EQ(exitEvents, 1);
    EXPECT_TRUE(windowStillOpen);
    EXPECT_EQ(webviewStoreAfter, 0u);
    EXPECT_EQ(process.exitStatus, 0);
}

TEST_F(StartupTest, ReopenChangesNothing) {
    start(environment(), [&](Application& app) {
        // Both values of the flag are tried, and neither may open, close or replace a window.
        headless.eventLoop.requestReopen(true);
        headless.eventLoop.requestReopen(false);
        EXPECT_EQ(app.windows().labels(), (std::vector<std::string>{"main"}));
        EXPECT_EQ(headless.windowSystem.windowsCreated(), 1);
        EXPECT_FALSE(headless.windowSystem.window("main")->destroyed());
    });
    // With nothing more to do the headless loop ends on its own, without an exit request.
    EXPECT_TRUE(headless.eventLoop.endedIdle());
}

// Asked for, the safe graphics mode sets the engine's switches the user left unset before
// anything else runs, and says so; such a launch never starts itself again.
TEST_F(StartupTest, TheSafeGraphicsModeSetsTheSwitchesTheUserLeftUnset) {
    // One switch is already set by the user, to the value opposite to the one the mode would be
    // expected to need, so overwriting it would show.
    process.variables = {{"DOVREL_SAFE_GRAPHICS", "1"}, {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0"}};
    WebViewPolicy* policy = nullptr;
    start(environment(), [&](Application&) {
        policy = headless.windowSystem.webview("main")->options().policy;
        // A fatal assertion leaves only this lambda, but that is enough to keep the null pointer
        // from being used below.
        ASSERT_NE(policy, nullptr);
        policy->contentProcessEnded(ContentProcessEnd::Crashed);
        // This is the second early end, which in an ordinary launch starts the program again. In
        // the safe mode the answer stays `Reload`, so a page that keeps crashing cannot cause a
        // chain of restarts.
        EXPECT_EQ(policy->contentProcessEnded(ContentProcessEnd::Crashed).action,
                  AfterProcessEnd::Action::Reload);
    });
    // The whole map is compared: the missing switch was added, the user's "0" was kept, and
    // nothing else was set.
    EXPECT_EQ(process.variables,
              (std::map<std::string, std::string>{{"DOVREL_SAFE_GRAPHICS", "1"},
                                                  {"WEBKIT_DMABUF_RENDERER_FORCE_SHM", "1"},
                                                  {"WEBKIT_SKIA_ENABLE_CPU_RENDERING", "0"}}));
    ASSERT_FALSE(process.errorLines.empty());
    // The first line written, with "(as set)" marking the value that came from the user.
    EXPECT_EQ(process.errorLines.front(),
              "dovrel: safe graphics mode: WEBKIT_DMABUF_RENDERER_FORCE_SHM=1 "
              "WEBKIT_SKIA_ENABLE_CPU_RENDERING=0 (as set)");
    EXPECT_TRUE(process.restarts.empty());
}

// The second end of the web content process before the page loads starts the program again in
// the mode, after giving up the instance name; when that fails, the launch claims it again and
// goes on.
TEST_F(StartupTest, TwoEarlyEndsStartTheProgramAgainInTheSafeGraphicsMode) {
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "the start again fails" : "the start again works");
        // Each pass needs a platform and process of its own, because the counts and recorded lines
        // checked below must start from nothing.
        HeadlessPlatform platform;
        FakeProcessControl control;
        if (fails) {
            control.restartFailure = "cannot start the program again: No such file or directory";
        }
        StartupEnvironment env{.platform = platform.platform(), .process = control};
        env.onBuilt = [&](Application&) {
            platform.eventLoop.post([&] {
                WebViewPolicy* policy = platform.windowSystem.webview("main")->options().policy;
                ASSERT_NE(policy, nullptr);
                // The first end only reloads the page. The restart list is still empty after it,
                // so the attempt belongs to the second end.
                EXPECT_EQ(policy->contentProcessEnded(ContentProcessEnd::Crashed).action,
                          AfterProcessEnd::Action::Reload);
                EXPECT_TRUE(control.restarts.empty());
                EXPECT_EQ(policy->contentProcessEnded(ContentProcessEnd::Crashed).action,
                          fails ? AfterProcessEnd::Action::Reload
                                : AfterProcessEnd::Action::ProgramRestarts);
            });
        };
        runApplication(env);
        // The attempt is recorded whether or not it works, so both passes expect exactly one. The
        // assertion also guards the index below.
        ASSERT_EQ(control.restarts.size(), 1u);
        // The new process is given the mode's variable alone; it sets the engine's switches itself
        // when it starts.
        EXPECT_EQ(control.restarts[0],
                  (std::map<std::string, std::string>{{"DOVREL_SAFE_GRAPHICS", "1"}}));
        EXPECT_EQ(platform.eventLoop.releases(), 1);
        // Empty after a restart that worked, since the name must be free for the new process. Held
        // again after one that failed.
        EXPECT_EQ(platform.eventLoop.claimedInstance().empty(), !fails)
            << "a launch that goes on holds the name again";
        EXPECT_NE(std::ranges::find(control.errorLines, kSafeGraphicsRestartLine),
                  control.errorLines.end());
    }
}

// The window class is the identifier; a second launch hands over to the running one and ends
// with status 0 before it has a window.
TEST_F(StartupTest, ASecondLaunchHandsOverAndEndsWithStatusZero) {
    // Has to be set before `start()`, because the claim is made during start-up.
    headless.eventLoop.claimFindsAnotherInstance();
    start(environment());
    EXPECT_EQ(headless.eventLoop.applicationId(), "com.dovrel.desktop");
    EXPECT_EQ(headless.eventLoop.applicationName(), "Dovrel");
    // The name is recorded although the claim found another instance, so this checks which name
    // was asked for and not who holds it.
    EXPECT_EQ(headless.eventLoop.claimedInstance(), buildAppContext()->singleInstanceName());
    EXPECT_EQ(process.exitStatus, 0);
    // `onBuilt` was not reached: the launch ended before there was an application.
    EXPECT_FALSE(builtState);
    EXPECT_EQ(headless.windowSystem.windowsCreated(), 0);
}

TEST_F(StartupTest, TheRunningInstancePresentsItsWindowWhenLaunchedAgain) {
    start(environment(), [&](Application&) {
        HeadlessWindow* window = headless.windowSystem.window("main");
        EXPECT_EQ(window->timesPresented(), 0);
        headless.eventLoop.launchAgain();
        EXPECT_EQ(window->timesPresented(), 1);
        // Another request without the launcher's token within the second: nothing.
        headless.eventLoop.launchAgain();
        // Still 1, as a launch without a token is held back for a second after the last one. The
        // launch below comes just as soon, but its token lets it through.
        EXPECT_EQ(window->timesPresented(), 1);
        // With one, the window is presented with it; a token that cannot be one counts as none.
        headless.eventLoop.launchAgain("launcher-1-host-dovrel-0_TIME4242");
        EXPECT_EQ(window->timesPresented(), 2);
        EXPECT_EQ(window->lastActivationToken(), "launcher-1-host-dovrel-0_TIME4242");
        headless.eventLoop.launchAgain("a token\nwith a line break");
        // The line break makes the token unusable, so the launch falls under the same one-second
        // limit as one without a token, and the count stays at 2.
        EXPECT_EQ(window->timesPresented(), 2);
        EXPECT_EQ(headless.windowSystem.windowsCreated(), 1);
        EXPECT_FALSE(window->destroyed());
        EXPECT_FALSE(process.exitStatus);
    });
}

// A click on one of the program's notifications brings the window forward with the service's
// token for the click; a notification that ends unclicked does not.
TEST_F(StartupTest, ANotificationClickPresentsTheWindowWithItsToken) {
    start(environment(), [&](Application&) {
        HeadlessWindow* window = headless.windowSystem.window("main");
        HeadlessNotificationCenter& centre = headless.notificationCenter;
        // `settle` picks a notification by its place in the order of delivery, so these four are
        // numbers 0 to 3 below, one for each way of ending.
        for (int i = 0; i < 4; ++i) {
            centre.deliver({}, DeliveryMode::Tracked, [](DeliveryOutcome) {});
        }
        // A default outcome stands for an ending without a click.
        centre.settle(0, DeliveryOutcome{});
        EXPECT_EQ(window->timesPresented(), 0);
        centre.settle(1, DeliveryOutcome{DeliveryOutcome::Kind::ContentsClick, {}}, "click-1");
        EXPECT_EQ(window->timesPresented(), 1);
        EXPECT_EQ(window->lastActivationToken(), "click-1");
        // A click without a token still presents the window, even this soon after the last one,
        // unlike a second launch. The token seen must then be empty, so that "click-1" is not used
        // twice.
        centre.settle(2, DeliveryOutcome{DeliveryOutcome::Kind::ActionButton, "reply"});
        EXPECT_EQ(window->timesPresented(), 2);
        EXPECT_EQ(window->lastActivationToken(), "");
        centre.settle(3, DeliveryOutcome{DeliveryOutcome::Kind::ContentsClick, {}},
                      "a token\nwith a line break");
        EXPECT_EQ(window->lastActivationToken(), "") << "a token that cannot be one is none";
    });
}

// The engine's data store is named like the instance: "com.dovrel.desktop" for the program, a
// folder of its own for a development build, which may run beside it.
TEST_F(StartupTest, DevelopmentBuildsKeepTheirDataInAStoreOfTheirOwn) {
    // The host the context is built for decides the name: the program's own host gives the plain
    // identifier, the local one adds ".Devel".
    for (const auto& [host, store] : {std::pair{"dovrel.com", "com.dovrel.desktop"},
                                      std::pair{"localhost:8443", "com.dovrel.desktop.Devel"}}) {
        HeadlessPlatform platform;
        FakeProcessControl control;
        StartupEnvironment env{.platform = platform.platform(), .process = control};
        // `host` is captured by value, so the callback does not depend on the loop variable.
        env.buildContext = [host] {
            return buildAppContextFor(host, "");
        };
        std::string named;
        env.onBuilt = [&](Application&) {
            platform.eventLoop.post(
                [&] { named = platform.windowSystem.webview("main")->options().dataStoreName; });
        };
        runApplication(env);
        EXPECT_EQ(named, store) << host;
    }
}

// One way for start-up to fail and the exact traces it leaves. In each case below the process ends
// either with an exit status or with an abort message, and the other stays empty.
struct FailureCase {
    // Becomes part of the test's name, so it must be unique in the list and made of letters,
    // digits and underscores only.
    const char* name;
    // Runs before start-up and plants the failure, either by replacing a function in the
    // environment or by setting up the headless platform.
    std::function<void(StartupEnvironment&, HeadlessPlatform&)> arrange;
    std::optional<int> exitStatus;
    std::optional<std::string> abortMessage;
    // Compared as a whole, so an empty list means that no error line may be written.
    std::vector<std::string> errorLines;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// `FailureCase`. Without it a failing case would be printed as raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

// `StartupTest` already brings in `testing::Test`, so only the parameter interface is added, not
// `TestWithParam`, which would bring in a second one.
class StartupFailureTest : public StartupTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(StartupFailureTest, EndsTheProcessWithTheStatedMessage) {
    const FailureCase& c = GetParam();
    auto env = environment();
    // `env` already works on `headless`, so changes made to the platform here still reach the run.
    c.arrange(env, headless);
    start(std::move(env));
    EXPECT_EQ(process.exitStatus, c.exitStatus);
    EXPECT_EQ(process.abortMessage, c.abortMessage);
    EXPECT_EQ(process.errorLines, c.errorLines);
    // Holds for the late failures too: when the window or web view cannot be created, the process
    // aborts without asking the loop to quit.
    EXPECT_FALSE(headless.eventLoop.quitCalled());
}

// The prefix is left empty, so the test names start with the suite's name. The last argument names
// each case after its `name` instead of its number.
INSTANTIATE_TEST_SUITE_P(
    , StartupFailureTest,
    ::testing::Values(
        FailureCase{"EntropySourceFails",
                    [](StartupEnvironment& env, HeadlessPlatform&) {
                        // The abort message is this text unchanged, whereas the thread, display
                        // and window failures below get a prefix that says what was being done.
                        env.entropy = [](std::span<std::uint8_t>) -> Result<void> {
                            return fail("getentropy failed: Function not implemented");
                        };
                    },
                    std::nullopt,
                    "getentropy failed: Function not implemented",
                    {}},
        FailureCase{"ContextThreadCannotStart",
                    [](StartupEnvironment& env, HeadlessPlatform&) {
                        // Fails without calling the function it is given, as when the system
                        // refuses a new thread, so the context is not built at all.
                        env.runThread = [](std::size_t, std::function<void()>) -> Result<void> {
                            return fail("Resource temporarily unavailable");
                        };
                    },
                    std::nullopt,
                    "unable to create thread with 8MiB stack: Resource temporarily unavailable",
                    {}},
        FailureCase{"ContextConstructionFails",
                    [](StartupEnvironment& env, HeadlessPlatform&) {
                        // Uses the real builder with a host that contains a space, which a URL's
                        // domain may not have. This is the one case that ends with a status, 101,
                        // and an error line instead of an abort.
                        env.buildContext = [] {
                            return buildAppContextFor("bad host", "");
                        };
                    },
                    101,
                    std::nullopt,
                    {"the generated application context failed during creation: cannot parse the "
                     "start page \"https://bad host/desktop\": forbidden code point in domain "
                     "name"}},
        FailureCase{
            "EventLoopOffTheMainThread",
            [](StartupEnvironment&, HeadlessPlatform& p) { p.eventLoop.setOnMainThread(false); },
            std::nullopt,
            "the event loop must be created on the main thread",
            {}},
        FailureCase{"NoDisplay",
                    [](StartupEnvironment&, HeadlessPlatform& p) {
                        // The loop exists but cannot be initialised, so the message speaks of
                        // running, while the two cases after it fail during setup.
                        p.eventLoop.failInitialiseWith("cannot open display");
                    },
                    std::nullopt,
                    "error while running Dovrel: cannot open display",
                    {}},
        FailureCase{"WindowCreationFails",
                    [](StartupEnvironment&, HeadlessPlatform& p) {
                        p.windowSystem.failNextWindowWith("no visual");
                    },
                    std::nullopt,
                    "Failed to setup app: no visual",
                    {}},
        FailureCase{"WebViewCreationFails",
                    [](StartupEnvironment&, HeadlessPlatform& p) {
                        // The window itself is created here and only its web view fails, yet the
                        // message has the same prefix as for the window.
                        p.windowSystem.failNextWebViewWith("web process did not start");
                    },
                    std::nullopt,
                    "Failed to setup app: web process did not start",
                    {}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace dovrel
