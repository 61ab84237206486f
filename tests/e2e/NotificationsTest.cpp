// Notifications from a page in the real engine to a notification service on the private session
// bus (python3-dbusmock's notification daemon), and the user's answers back to the page.
#include "tests/e2e/support/DesktopTest.h"
#include "tests/e2e/support/NotificationDaemon.h"

#include <algorithm>
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <set>

namespace dovrel::e2e {
namespace {

using nlohmann::json;

class NotificationsTest : public DesktopTest {
protected:
    // Runs `scenario` once the desktop page has loaded, with `invokeKey` the page's key.
    void onDesktop(const std::function<void(WebKitWebView*)>& scenario) {
        DesktopTest::onDesktop([&](Application& app, WebKitWebView* view) {
            invokeKey = app.invokeKey();
            scenario(view);
        });
    }

    std::string invokeKey;
};

TEST_F(NotificationsTest, APageNotificationReachesTheServiceAsPlainText) {
    NotificationDaemon daemon("body body-markup actions");
    ASSERT_TRUE(daemon.started());
    onDesktop([&](WebKitWebView* view) {
        ASSERT_TRUE(waitUntilPage(view, "Notification.permission === 'granted'"));
        json seen = page(view, R"(
            const options = {body: 'there <b>bold</b> & more'};
            new Notification('Hi', options);
            let reused;
            try { new Notification('Again', options); } catch (e) { reused = e.constructor.name; }
            return {
              frozen: Object.isFrozen(options), title: options.title, reused,
              requested: await Notification.requestPermission(),
              hidden: Object.keys(shell).includes('notification'),
              same: shell.notification === window.__SHELL_PLUGIN_NOTIFICATION__,
              fixed: (() => { const d = Object.getOwnPropertyDescriptor(window,
                                  '__SHELL_PLUGIN_NOTIFICATION__');
                              return [d.writable, d.configurable]; })(),
              readonly: (() => { try { Notification.permission = 'denied'; } catch (e) {
                                   return e.message; } })(),
              active: await settle(shell.notification.active()),
            };)");
        EXPECT_EQ(seen, (json{{"frozen", true},
                              {"title", "Hi"},
                              {"reused", "TypeError"},
                              {"requested", "granted"},
                              {"hidden", false},
                              {"same", true},
                              {"fixed", {false, false}},
                              {"readonly", "Readonly property"},
                              {"active", {{"error", "Command get_active not found"}}}}));
        auto shown = daemon.waitForShown(1);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->appName, "Dovrel");
        EXPECT_EQ(shown->icon, "com.dovrel.desktop");
        EXPECT_EQ(shown->title, "Hi");
        // The service reads bodies as markup: the page's text arrives escaped, to show as written.
        EXPECT_EQ(shown->body, "there &lt;b&gt;bold&lt;/b&gt; &amp; more");
        EXPECT_TRUE(shown->actions.empty());
        EXPECT_EQ(shown->hints["desktop-entry"], "com.dovrel.desktop");

        // A notify message written by hand with `options` as the JSON text given (the page's
        // own JSON.stringify never repeats a member): its answer, {value} or {error}.
        const auto notifyWritten = [&](const std::string& options) {
            return page(view, R"(
            const internals = window.__SHELL_INTERNALS__;
            return new Promise((resolve) => {
              const ok = internals.transformCallback((value) => resolve({value}), true);
              const error = internals.transformCallback((error) => resolve({error}), true);
              window.ipc.postMessage(`{"cmd": "plugin:notification|notify", "callback": ${ok},
                  "error": ${error}, "payload": {"options": ${testValues.options}},
                  "__SHELL_INVOKE_KEY__": "${testValues.key}"}`);
            });)",
                        {{"key", invokeKey}, {"options", options}});
        };
        // A field of the record given twice is refused.
        EXPECT_EQ(notifyWritten(R"({"title": "a", "title": "b"})"),
                  (json{{"error", "invalid args `options` for command `notify`: "
                                  "duplicate field `title`"}}));
        // Inside `extra`, the page's own free-form JSON, a repeated member is the page's.
        const json repeatedExtra =
            notifyWritten(R"({"title": "extra", "extra": {"k": 1, "k": {"j": 2, "j": 3}}})");
        EXPECT_EQ(repeatedExtra, (json{{"value", nullptr}}));
        ASSERT_TRUE(daemon.waitForShown(2));
        EXPECT_EQ(daemon.shown()[1].title, "extra");

        page(view, R"(shell.notification.sendNotification(
                         {title: 'With sound', sound: 'NSUserNotificationDefaultSoundName'});
                     return null;)");
        shown = daemon.waitForShown(3);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->hints["sound-name"], "message-new-instant");

        // No title of its own: the options' title is replaced by undefined, which JSON drops,
        // and the shell titles the notification with the product's name.
        page(view, "new Notification(undefined, {title: 'T', body: 'untitled'}); return null;");
        shown = daemon.waitForShown(4);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title, "Dovrel");
        EXPECT_EQ(shown->body, "untitled");
    });
}

TEST_F(NotificationsTest, ButtonsAndBodyClicksReachEveryListener) {
    NotificationDaemon daemon("body actions");
    ASSERT_TRUE(daemon.started());
    onDesktop([&](WebKitWebView* view) {
        page(view, R"(
            await shell.notification.registerActionTypes([
              {id: 'pick', actions: [{id: 'a', title: 'A'}, {id: 'b', title: 'B'}]}]);
            window.heard = [];
            await shell.notification.onAction((p) => window.heard.push(['one', p.actionId]));
            await shell.notification.onAction((p) => window.heard.push(['two', p.actionId,
                                                                        p.notification.title]));
            shell.notification.sendNotification({title: 'T', body: '<b>', actionTypeId: 'pick'});
            return null;)");
        auto shown = daemon.waitForShown(1);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->actions,
                  (std::vector<std::string>{"default", "", "action-0", "A", "action-1", "B"}));
        EXPECT_EQ(shown->body, "<b>"); // this service shows bodies as plain text
        daemon.invoke(1, "action-1");
        ASSERT_TRUE(waitUntilPage(view, "window.heard.length === 2"));

        page(view, "shell.notification.sendNotification({title: 'U', actionTypeId: 'pick'});");
        ASSERT_TRUE(daemon.waitForShown(2));
        daemon.invoke(2, "default");
        ASSERT_TRUE(waitUntilPage(view, "window.heard.length === 4"));

        // Closed without an answer: nothing is reported.
        page(view, "shell.notification.sendNotification({title: 'V', actionTypeId: 'pick'});");
        ASSERT_TRUE(daemon.waitForShown(3));
        daemon.close(3, 2);
        daemon.invoke(3, "action-0"); // too late: the notification has ended
        spinFor(300ms); // nothing must follow: a late action would have reached the page by now
        json heard = page(view, "return window.heard;");
        std::sort(heard.begin(), heard.end());
        EXPECT_EQ(heard,
                  (json{{"one", "b"}, {"one", "tap"}, {"two", "b", "T"}, {"two", "tap", "U"}}));
    });
}

// A click on a notification brings the window forward, as a second launch does: from minimized,
// raised and focused, with the service's token for the click. What the page hears is unchanged.
TEST_F(NotificationsTest, AClickOnANotificationBringsTheWindowForward) {
    NotificationDaemon daemon("body actions");
    ASSERT_TRUE(daemon.started());
    onDesktop([&](WebKitWebView* view) {
        page(view, R"(
            window.heard = [];
            await shell.notification.onAction((p) => window.heard.push(p.actionId));
            await shell.notification.registerActionTypes([{id: 'pick', actions: [{id: 'a', title: 'A'}]}]);
            shell.notification.sendNotification({title: 'T', actionTypeId: 'pick'});
            return null;)");
        ASSERT_TRUE(daemon.waitForShown(1));
        std::optional<WindowGeometry> window;
        ASSERT_TRUE(spinUntil([&] { return (window = findWindow("Dovrel")).has_value(); }));
        ASSERT_EQ(runCommand({"xdotool", "windowminimize", "--sync", window->id}).status, 0);
        ASSERT_TRUE(spinUntil([] { return !findWindow("Dovrel").has_value(); }));
        daemon.activationToken(1, "dovrel-notification-click");
        daemon.invoke(1, "default");
        ASSERT_TRUE(waitUntilPage(view, "window.heard.length === 1"));
        EXPECT_TRUE(spinUntil([&] {
            auto shown = findWindow("Dovrel");
            const auto active = runCommand({"xdotool", "getactivewindow"});
            return shown && shown->id == window->id && active.status == 0 &&
                   active.out.substr(0, active.out.find('\n')) == window->id;
        }));
        EXPECT_EQ(page(view, "return window.heard;"), json::array({"tap"}));
    });
}

// A service that goes and comes back numbers its notifications from 1 again: a click on the new
// one is reported as the new one, never as the old notification that had the same number.
TEST_F(NotificationsTest, AServiceThatComesBackAnswersForItsOwnNotificationsOnly) {
    auto daemon = std::make_unique<NotificationDaemon>("body actions");
    ASSERT_TRUE(daemon->started());
    onDesktop([&](WebKitWebView* view) {
        page(view, R"(
            await shell.notification.registerActionTypes([
              {id: 'pick', actions: [{id: 'a', title: 'A'}]}]);
            window.heard = [];
            await shell.notification.onAction((p) => window.heard.push(p.notification.title));
            shell.notification.sendNotification({title: 'first', actionTypeId: 'pick'});
            return null;)");
        ASSERT_TRUE(daemon->waitForShown(1));
        daemon.reset();
        daemon = std::make_unique<NotificationDaemon>("body actions");
        ASSERT_TRUE(daemon->started());
        page(view, "shell.notification.sendNotification({title: 'second', actionTypeId: 'pick'});");
        auto shown = daemon->waitForShown(1);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title, "second");
        daemon->invoke(1, "default");
        ASSERT_TRUE(waitUntilPage(view, "window.heard.length === 1"));
        spinFor(300ms); // nothing more must follow: another listener's message would be here by now
        EXPECT_EQ(page(view, "return window.heard;"), json({"second"}));
    });
}

TEST_F(NotificationsTest, AtMost64NotificationsAwaitAnAnswerAndTheOldestGivesWay) {
    NotificationDaemon daemon("body actions");
    ASSERT_TRUE(daemon.started());
    onDesktop([&](WebKitWebView* view) {
        page(view, R"(
            await shell.notification.registerActionTypes([{id: 'x', actions: [{id: 'a',
                                                                             title: 'A'}]}]);
            window.heard = [];
            await shell.notification.onAction((p) => window.heard.push(p.notification.title));
            for (let i = 1; i <= 65; i++) {
              shell.notification.sendNotification({title: `n${i}`, actionTypeId: 'x'});
            }
            return null;)");
        ASSERT_TRUE(daemon.waitForShown(65));
        // Each one once. (Calls run side by side on the worker pool, so two sent together may
        // reach the service in either order; the service numbers them in the order they came.)
        const std::vector<Shown> all = daemon.shown();
        std::set<std::string> titles;
        for (const Shown& shown : all) {
            titles.insert(shown.title);
        }
        ASSERT_EQ(titles.size(), 65u);
        ASSERT_TRUE(titles.contains("n1") && titles.contains("n65"));
        spinFor(200ms);               // the service's answers reach the shell
        daemon.invoke(1, "default");  // the oldest: no longer awaited
        daemon.invoke(2, "default");  // still awaited
        daemon.invoke(65, "default"); // the newest
        ASSERT_TRUE(waitUntilPage(view, "window.heard.length === 2"));
        spinFor(200ms); // nothing more must follow: a third message would be here by now
        json heard = page(view, "return window.heard;");
        std::sort(heard.begin(), heard.end());
        json expected = {all[1].title, all[64].title}; // the service's numbers 2 and 65
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(heard, expected);
    });
}

TEST_F(NotificationsTest, AListenerRegisteredTwiceIsRemovedByOneCall) {
    NotificationDaemon daemon("body actions");
    ASSERT_TRUE(daemon.started());
    onDesktop([&](WebKitWebView* view) {
        json answer = page(view, R"(
            await shell.notification.registerActionTypes([{id: 'x', actions: [{id: 'a',
                                                                             title: 'A'}]}]);
            const channel = new shell.core.Channel(() => {});
            const args = {event: 'actionPerformed', handler: channel};
            await invoke('plugin:notification|register_listener', args);
            await invoke('plugin:notification|register_listener', args);
            await invoke('plugin:notification|remove_listener',
                         {event: 'actionPerformed', channelId: channel.id});
            return invoke('plugin:notification|notify',
                          {options: {title: 'after', actionTypeId: 'x'}});)");
        EXPECT_TRUE(answer.is_null()) << answer;
        auto shown = daemon.waitForShown(1);
        ASSERT_TRUE(shown);
        EXPECT_TRUE(shown->actions.empty()) << "still tracked: a listener was left";
    });
}

TEST_F(NotificationsTest, WithoutAServiceOrWithAStuckOneThePageIsAnsweredAndLaterOnesWork) {
    onDesktop([&](WebKitWebView* view) {
        ASSERT_FALSE(serviceOnBus());
        const char* timedNotify = R"(
            const t0 = performance.now();
            const answer = await invoke('plugin:notification|notify', {options: {title: TITLE}});
            const name = await invoke('plugin:app|name');
            return {answer, name, quick: performance.now() - t0 < 1500};)";
        auto notifyAs = [&](const std::string& title) {
            return page(view, "const TITLE = '" + title + "';" + timedNotify);
        };
        const json answered = {{"answer", nullptr}, {"name", "Dovrel"}, {"quick", true}};
        EXPECT_EQ(notifyAs("nobody"), answered);

        NotificationDaemon daemon("body actions");
        ASSERT_TRUE(daemon.started());
        EXPECT_EQ(notifyAs("later"), answered);
        auto shown = daemon.waitForShown(1);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->title, "later");

        // A service that never answers holds nothing: the page and other commands go on, and a
        // tracked notification ends without an answer.
        daemon.stall();
        page(view, R"(
            await shell.notification.registerActionTypes([{id: 'x', actions: [{id: 'a',
                                                                             title: 'A'}]}]);
            await shell.notification.onAction(() => {});
            return null;)");
        EXPECT_EQ(page(view, R"(
            const answer = await invoke('plugin:notification|notify',
                                        {options: {title: 'stuck', actionTypeId: 'x'}});
            return {answer, name: await invoke('plugin:app|name'), quick: true};)"),
                  answered);
        EXPECT_EQ(notifyAs("stuck again"), answered);
        EXPECT_EQ(page(view, "return invoke('plugin:window|title');"), "Dovrel");
        // The service answers long after (its Notify sleeps, then answers 99): what it shows then
        // with buttons whose clicks would reach nobody is closed at once.
        EXPECT_TRUE(spinUntil([&] { return daemon.closed(99); }, 30s))
            << "a late notification with buttons stayed on screen";
    });
}

// Notifications the page sends together reach the service in the page's order.
TEST_F(NotificationsTest, NotificationsReachTheServiceInThePagesOrder) {
    onDesktop([&](WebKitWebView* view) {
        NotificationDaemon daemon("body");
        ASSERT_TRUE(daemon.started());
        page(view, R"(
            await Promise.all(Array.from({length: 20}, (_, i) =>
              invoke('plugin:notification|notify', {options: {title: 'n' + i}})));
            return null;)");
        std::vector<Shown> shown;
        ASSERT_TRUE(spinUntil([&] { return (shown = daemon.shown()).size() == 20; }));
        for (int i = 0; i < 20; ++i) {
            EXPECT_EQ(shown[std::size_t(i)].title, "n" + std::to_string(i));
        }
    });
}

} // namespace
} // namespace dovrel::e2e
