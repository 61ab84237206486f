// How the web view treats what any page may do: dialogs, new windows and downloads.
#include "app/WebViewPolicies.h"
#include "tests/e2e/support/DesktopTest.h"
#include "tests/e2e/support/ProcessMemory.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

namespace dovrel::e2e {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

class WebViewBehavioursTest : public DesktopTest {
protected:
    WebViewBehavioursTest()
        : DesktopTest("<!doctype html><a id=get href=/files/report.tar.gz download>get</a>") {
        server.route("/files/report.tar.gz", [](const ServedRequest&) {
            return ServedResponse{.contentType = "application/gzip", .body = "report bytes"};
        });
        server.route("/files/bundle.zip", [](const ServedRequest&) {
            return ServedResponse{.contentType = "application/zip", .body = "PK zip bytes"};
        });
        server.route("/files/page.html", [](const ServedRequest&) {
            return ServedResponse{.contentType = "text/html", .body = "<p>a page</p>"};
        });
        server.route("/files/hostile", [](const ServedRequest&) {
            return ServedResponse{
                .contentType = "application/octet-stream",
                .body = "export EVIL=1",
                .headers = {{"Content-Disposition", "attachment; filename=\"../../.bashrc\""}}};
        });
    }
    // The user's download folder in the test desktop (with-display.sh names it).
    static fs::path downloads() { return fs::path(runDirectory()) / "downloads"; }
    static std::vector<std::string> downloaded() {
        std::vector<std::string> names;
        if (fs::exists(downloads())) {
            for (const auto& entry : fs::directory_iterator(downloads())) {
                names.push_back(entry.path().filename().string());
            }
        }
        std::ranges::sort(names);
        return names;
    }
    static std::string contents(const std::string& name) {
        gchar* text = nullptr;
        gsize size = 0;
        if (!g_file_get_contents((downloads() / name).c_str(), &text, &size, nullptr)) {
            return "<unreadable>";
        }
        std::string out(text, size);
        g_free(text);
        return out;
    }
};

TEST_F(WebViewBehavioursTest, DialogsAndNewWindowsGiveThePageNothingAtOnce) {
    onDesktop([&](Application&, WebKitWebView* view) {
        json r = page(view, R"(
            const started = performance.now();
            const opened = window.open('https://example.invalid/elsewhere');
            const alerted = alert('hello');
            const confirmed = confirm('sure?');
            const prompted = prompt('name?', 'default');
            const link = Object.assign(document.createElement('a'),
                                       {href: '/desktop?other', target: '_blank'});
            document.body.append(link);
            link.click();
            // Printing, from the page and from a frame of it: nothing is printed, no dialog.
            const frame = document.createElement('iframe');
            frame.srcdoc = '<p>frame</p>';
            await new Promise(r => { frame.onload = r; document.body.append(frame); });
            print();
            frame.contentWindow.print();
            return {opened: opened === null, alerted: alerted === undefined, confirmed, prompted,
                    quick: performance.now() - started < 5000};)");
        EXPECT_EQ(r, (json{{"opened", true},
                           {"alerted", true},
                           {"confirmed", false},
                           {"prompted", nullptr},
                           {"quick", true}}));
        spinFor(500ms); // nothing must follow: a window or a print dialog would be open by now
        EXPECT_EQ(visibleToplevels(), 1) << "no new window, no print dialog";
        EXPECT_EQ(webkit_web_view_get_uri(view), "https://" + server.host() + "/desktop");
    });
}

TEST_F(WebViewBehavioursTest, APageThatAsksBeforeItIsLeftIsLeftWithoutAsking) {
    onDesktop([&](Application&, WebKitWebView* view) {
        page(view, R"(
            addEventListener('beforeunload', (e) => { e.preventDefault(); e.returnValue = 'stay'; });
            addEventListener('mouseup', () => window.used = true);)");
        // The engine asks only for a page the user has used: click into it first.
        clickInPage(view, 300, 300);
        ASSERT_TRUE(waitUntilPage(view, "window.used === true"));
        const std::string next = "https://" + server.host() + "/desktop?next";
        webkit_web_view_load_uri(view, next.c_str());
        EXPECT_TRUE(waitForPageAt(view, next));
    });
}

TEST_F(WebViewBehavioursTest, ALinkToAnotherSiteReplacesThePageInTheSameWindow) {
    TestServer other(runDirectory(), true);
    other.route("/elsewhere", [](const ServedRequest&) {
        return ServedResponse{.body = "<!doctype html><p id=there>another site"};
    });
    onDesktop([&](Application&, WebKitWebView* view) {
        const std::string target = "https://" + other.host() + "/elsewhere";
        page(view, "get.href = testValues.target; get.removeAttribute('download'); get.click();",
             {{"target", target}});
        ASSERT_TRUE(waitForPageAt(view, target));
        EXPECT_TRUE(waitUntilPage(view, "!!document.getElementById('there')"));
        EXPECT_EQ(page(view, "return typeof window.__SHELL__;"), "object")
            << "the shell's scripts run there too; its access rules judge that page by its origin";
    });
}

TEST_F(WebViewBehavioursTest, WhileTheServiceIsUnreachableAnOfflinePageRetriesByItself) {
    server.stopListening();
    onDesktop(
        [&](Application&, WebKitWebView* view) {
            ASSERT_TRUE(waitUntilPage(view, "!!document.getElementById('retry')"));
            EXPECT_EQ(page(view, "return document.querySelector('h1').textContent;"), "Dovrel");
            EXPECT_EQ(webkit_web_view_get_uri(view), "https://" + server.host() + "/desktop");
            ASSERT_TRUE(server.listenAgain());
            // The next try (two seconds after the first failure) finds the service back.
            EXPECT_TRUE(waitUntilPage(view, "!!document.getElementById('get')"));
            EXPECT_EQ(page(view, "return history.length;"), 1)
                << "the offline page kept no place in history";
        },
        StartWhen::ViewMade);
}

// The shell's own offline page is a document the bridge refuses: the page scripts ask it nothing
// at start-up, so no refusal goes unhandled in it.
TEST_F(WebViewBehavioursTest, TheOfflinePageIsAskedNothingAtStartUp) {
    // Heard from the document's start, before any answer can come.
    auto listening = [](const PluginDependencies&) {
        return Plugin{.name = "listening",
                      .pageScript = "window.__unhandled = []; addEventListener("
                                    "'unhandledrejection', (e) => __unhandled.push(String("
                                    "e.reason)));"};
    };
    server.stopListening();
    onDesktop(
        context(), {listening},
        [&](Application&, WebKitWebView* view) {
            ASSERT_TRUE(waitUntilPage(view, "!!document.getElementById('retry')"));
            const json r = page(view, R"(
            // A call of the page's own is answered after anything the scripts sent at its start
            // (the bridge answers a document's calls in order); a turn more lets an unhandled
            // rejection's event be dispatched.
            const own = await invoke('plugin:app|name').then(() => 'answered', (e) => String(e));
            await new Promise(r => setTimeout(r, 0));
            return {own, unhandled: window.__unhandled};)");
            EXPECT_EQ(r["own"], "Origin header is not a valid URL") << r;
            EXPECT_EQ(r["unhandled"], json::array()) << r;
        },
        StartWhen::ViewMade);
}

// A load that stops making progress, whether the server never answers or stalls after the first
// part of the page, is stopped once its bound runs out and taken as a network failure: the
// offline page, then the retries, which find the service healthy again.
TEST_F(WebViewBehavioursTest, ALoadThatStallsShowsTheOfflinePageAndIsRetried) {
    for (const bool afterPartOfThePage : {false, true}) {
        SCOPED_TRACE(afterPartOfThePage ? "stalled after part of the page" : "never answered");
        bool stalling = true;
        server.route("/desktop", [&](const ServedRequest&) {
            if (!stalling) {
                return ServedResponse{.body = "<!doctype html><p id=back>back</p>"};
            }
            if (afterPartOfThePage) {
                return ServedResponse{.body = "<!doctype html><p id=part>the first part",
                                      .stallAfterBody = true};
            }
            return ServedResponse{.body = "never sent", .delayMs = 600000};
        });
        AppContext stallsSoon = context();
        stallsSoon.setLoadStallBound(1500ms);
        onDesktop(
            std::move(stallsSoon),
            [&](Application&, WebKitWebView* view) {
                ASSERT_TRUE(waitUntilPage(view, "!!document.getElementById('retry')", 30s));
                EXPECT_TRUE(std::ranges::any_of(harness.process.errorLines, [](const auto& line) {
                    return line.find("made no progress for 1500 ms") != std::string::npos;
                }));
                stalling = false;
                EXPECT_TRUE(waitUntilPage(view, "!!document.getElementById('back')", 30s));
            },
            StartWhen::ViewMade);
    }
}

TEST_F(WebViewBehavioursTest, DownloadsLandInTheDownloadFolderUnderSafeNumberedNames) {
    onDesktop([&](Application&, WebKitWebView* view) {
        // Downloads that have finished: the shell reserves the final name as an empty file and
        // the engine puts the whole file there at the end (every body served here has bytes).
        auto wait = [&](std::size_t count) {
            return spinUntil([&] {
                std::size_t whole = 0;
                for (const std::string& name : downloaded()) {
                    std::error_code error;
                    whole += !name.ends_with(".wkdownload") &&
                             fs::file_size(downloads() / name, error) > 0 && !error;
                }
                return whole == count;
            });
        };
        // A download link, twice: name.ext, then name (1).ext.
        page(view, "get.click();");
        ASSERT_TRUE(wait(1)) << testing::PrintToString(downloaded());
        page(view, "get.click();");
        ASSERT_TRUE(wait(2)) << testing::PrintToString(downloaded());
        // A symbolic link planted under the next name is not written through.
        const fs::path outside = fs::path(runDirectory()) / "outside.txt";
        ASSERT_TRUE(g_file_set_contents(outside.c_str(), "keep", 4, nullptr));
        fs::create_symlink(outside, downloads() / "report (2).tar.gz");
        page(view, "get.click();");
        ASSERT_TRUE(wait(4)) << testing::PrintToString(downloaded());
        // A response the engine cannot show, and a name meant to escape the folder, each from
        // the user's click on a link of the page (a main-frame navigation to a file saves it
        // only then).
        const auto clickLinkTo = [&](const std::string& href) {
            page(view, R"(
            document.getElementById('link')?.remove();
            const link = document.createElement('a');
            link.id = 'link';
            link.href = testValues.href;
            link.style = 'position:fixed;left:0;top:0;width:200px;height:100px;display:block';
            document.body.append(link);
            // Laid out before the click lands.
            await new Promise(r => requestAnimationFrame(() => requestAnimationFrame(r)));)",
                 {{"href", href}});
            clickInPage(view, 50, 50);
        };
        clickLinkTo("/files/bundle.zip");
        ASSERT_TRUE(wait(5)) << testing::PrintToString(downloaded());
        clickLinkTo("/files/hostile");
        ASSERT_TRUE(wait(6)) << testing::PrintToString(downloaded());
        // A download link to a page the engine could show: saved, not shown.
        page(view, "document.body.insertAdjacentHTML('beforeend', "
                   "'<a id=html download href=/files/page.html>h</a>'); "
                   "html.click();");
        ASSERT_TRUE(wait(7)) << testing::PrintToString(downloaded());
        spinFor(500ms); // nothing more must follow: a refused download would be written by now
        EXPECT_EQ(downloaded(), (std::vector<std::string>{"bashrc", "bundle.zip", "page.html",
                                                          "report (1).tar.gz", "report (2).tar.gz",
                                                          "report (3).tar.gz", "report.tar.gz"}));
        EXPECT_EQ(contents("page.html"), "<p>a page</p>");
        EXPECT_EQ(contents("report (3).tar.gz"), "report bytes");
        EXPECT_TRUE(fs::is_symlink(downloads() / "report (2).tar.gz"));
        gchar* kept = nullptr;
        ASSERT_TRUE(g_file_get_contents(outside.c_str(), &kept, nullptr, nullptr));
        EXPECT_STREQ(kept, "keep") << "nothing was written through the link";
        g_free(kept);
        EXPECT_EQ(contents("report.tar.gz"), "report bytes");
        EXPECT_EQ(contents("report (1).tar.gz"), "report bytes");
        EXPECT_EQ(contents("bundle.zip"), "PK zip bytes");
        EXPECT_EQ(contents("bashrc"), "export EVIL=1");
        EXPECT_FALSE(fs::exists(fs::path(runDirectory()) / ".bashrc"));
        EXPECT_EQ(webkit_web_view_get_uri(view), "https://" + server.host() + "/desktop")
            << "a download leaves the page as it is";
    });
}

// Files are saved for the product's own page and for the user's clicks; another site's page or
// a frame cannot save anything by itself, not even a file it made itself while the product's page
// is shown.
TEST_F(WebViewBehavioursTest, OnlyTheProductsPageOrTheUsersClickSavesAFile) {
    TestServer foreign(runDirectory(), true);
    for (const char* name : {"frame.bin", "scripted.bin", "clicked.bin"}) {
        foreign.route(std::string("/") + name, [](const ServedRequest&) {
            return ServedResponse{.contentType = "application/octet-stream", .body = "bytes"};
        });
    }
    // A frame of another site that saves a file it made, by itself, then tells the page.
    foreign.route("/blob-saver", [](const ServedRequest&) {
        return ServedResponse{.body = R"(<!doctype html><script>
            setTimeout(() => {
              const link = document.createElement('a');
              link.href = URL.createObjectURL(new Blob(['made by the frame']));
              link.download = 'made.bin';
              document.body.append(link);
              link.click();
              parent.postMessage('clicked', '*');
            }, 200);
            </script>)"};
    });
    // Script the test evaluates counts as the user's gesture in the engine, so the pages act
    // by themselves here.
    foreign.route("/page", [](const ServedRequest&) {
        return ServedResponse{.body = R"(<!doctype html><body style="margin:0">
            <a id=scripted download href=/scripted.bin>s</a>
            <a id=clicked download href=/clicked.bin
               style="position:fixed;left:0;top:40px;width:300px;height:200px;background:red">c</a>
            <script>setTimeout(() => scripted.click(), 200)</script>)"};
    });
    const std::string elsewhere = "https://" + foreign.host();
    // Frames of another site inside the product's page: one sent to a file, one saving a file
    // it made, neither with a click.
    server.route("/desktop", [&](const ServedRequest&) {
        return ServedResponse{
            .body = "<!doctype html><script>addEventListener('message', (e) => window.saver = "
                    "e.data)</script><iframe src='" +
                    elsewhere + "/frame.bin'></iframe><iframe src='" + elsewhere +
                    "/blob-saver'></iframe>"};
    });
    onDesktop([&](Application&, WebKitWebView* view) {
        ASSERT_TRUE(spinUntil([&] {
            return std::ranges::count(foreign.requests(), "/frame.bin", &ServedRequest::path) > 0;
        }));
        ASSERT_TRUE(waitUntilPage(view, "window.saver === 'clicked'"));
        spinFor(1000ms); // a blob is saved at once when it is kept
        EXPECT_TRUE(downloaded().empty()) << testing::PrintToString(downloaded());
        // Another site's page, clicking its own download link by script.
        webkit_web_view_load_uri(view, (elsewhere + "/page").c_str());
        ASSERT_TRUE(waitForPageAt(view, elsewhere + "/page"));
        // Refused when it was asked for: nothing is saved then or later.
        EXPECT_TRUE(spinUntil([&] {
            return std::ranges::find(harness.process.errorLines,
                                     std::string(kRefusedDownloadLine)) !=
                   harness.process.errorLines.end();
        }));
        EXPECT_TRUE(downloaded().empty()) << testing::PrintToString(downloaded());
        // The user's own click on that page's link.
        clickInPage(view, 100, 100);
        ASSERT_TRUE(spinUntil([&] {
            return downloaded() == std::vector<std::string>{"clicked.bin"} &&
                   contents("clicked.bin") == "bytes";
        })) << testing::PrintToString(downloaded());
    });
}

// A main-frame navigation that ends in a file saves it only after the user's click in the main
// frame's own document: a frame of another origin that sends the top frame to a file, by itself
// or from the user's click into the frame, saves nothing; the user's click on the page's link
// does.
TEST_F(WebViewBehavioursTest, AFrameThatSendsTheTopFrameToAFileSavesNothing) {
    TestServer foreign(runDirectory(), true);
    for (const char* name : {"/by-itself.bin", "/from-its-click.bin", "/clicked.bin"}) {
        server.route(name, [](const ServedRequest&) {
            return ServedResponse{.contentType = "application/octet-stream", .body = "bytes"};
        });
    }
    const std::string product = "https://" + server.host();
    foreign.route("/by-itself", [product](const ServedRequest&) {
        return ServedResponse{.body = "<!doctype html><script>top.location = '" + product +
                                      "/by-itself.bin'</script>"};
    });
    foreign.route("/on-click", [product](const ServedRequest&) {
        return ServedResponse{.body =
                                  "<!doctype html><body style='margin:0'><div style='height:200px' "
                                  "onclick=\"top.location = '" +
                                  product + "/from-its-click.bin'\">click</div>"};
    });
    const std::string elsewhere = "https://" + foreign.host();
    server.route("/desktop", [&](const ServedRequest&) {
        return ServedResponse{
            .body = "<!doctype html><body style='margin:0'>"
                    "<a id=mine href=/clicked.bin style='display:block;height:100px'>mine</a>"
                    "<iframe id=clicked src='" +
                    elsewhere +
                    "/on-click' style='border:0;width:300px;height:200px'></iframe>"
                    "<iframe src='" +
                    elsewhere + "/by-itself'></iframe>"};
    });
    const auto served = [&](std::string_view path) {
        return spinUntil(
            [&] { return std::ranges::count(server.requests(), path, &ServedRequest::path) > 0; });
    };
    onDesktop([&](Application&, WebKitWebView* view) {
        ASSERT_TRUE(served("/by-itself.bin"));
        // The user clicks into the frame (below the 100 px link).
        ASSERT_TRUE(waitUntilPage(view, "document.readyState === 'complete'"));
        clickInPage(view, 100, 200);
        ASSERT_TRUE(served("/from-its-click.bin"));
        // The user clicks the page's own link: only this file is saved, and it is saved after the
        // others would have been.
        clickInPage(view, 100, 50);
        ASSERT_TRUE(spinUntil([&] {
            return std::ranges::count(downloaded(), std::string("clicked.bin")) == 1 &&
                   contents("clicked.bin") == "bytes";
        })) << testing::PrintToString(downloaded());
        EXPECT_EQ(downloaded(), std::vector<std::string>{"clicked.bin"});
    });
}

// The engine's inspector is a page developer's build setting: with it the page's context menu
// offers "Inspect Element"; without it, as in the product, it does not.
TEST_F(WebViewBehavioursTest, TheInspectorIsOfferedOnlyWithItsBuildSetting) {
    for (const bool inspector : {false, true}) {
        AppContext withSetting = context();
        withSetting.setInspector(inspector);
        onDesktop(std::move(withSetting), [&](Application&, WebKitWebView* view) {
            std::optional<bool> offered;
            const auto onMenu = +[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                                    WebKitHitTestResult*, std::optional<bool>* seen) -> gboolean {
                *seen = false;
                for (GList* item = webkit_context_menu_get_items(menu); item != nullptr;
                     item = item->next) {
                    if (webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(
                            item->data)) == WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT) {
                        *seen = true;
                    }
                }
                return TRUE; // looked at, not shown
            };
            const gulong handler =
                g_signal_connect(view, "context-menu", G_CALLBACK(onMenu), &offered);
            clickInPage(view, 200, 200, 3);
            EXPECT_TRUE(spinUntil([&] { return offered.has_value(); }));
            g_signal_handler_disconnect(view, handler);
            EXPECT_EQ(offered, inspector);
        });
    }
}

// Back to the product's page loads it anew, with its bridge: a page restored from the engine's
// page cache would keep its old document, whose calls no longer reach the shell.
TEST_F(WebViewBehavioursTest, BackToTheProductsPageKeepsItsBridge) {
    onDesktop([&](Application&, WebKitWebView* view) {
        const std::string desktop = "https://" + server.host() + "/desktop";
        const std::string other = "https://" + server.host() + "/files/page.html";
        page(view, "location.href = '/files/page.html'; return true;");
        ASSERT_TRUE(waitForPageAt(view, other));
        page(view, "history.back(); return true;");
        ASSERT_TRUE(waitForPageAt(view, desktop));
        ASSERT_TRUE(waitUntilPage(view, "document.readyState === 'complete'"));
        json back = page(view, R"(
            const answer = await Promise.race([
              __SHELL__.core.invoke('plugin:app|name'),
              new Promise(r => setTimeout(() => r('no answer'), 3000))]);
            return [performance.getEntriesByType('navigation')[0].type, answer];)");
        EXPECT_EQ(back, json({"back_forward", "Dovrel"}));
    });
}

TEST_F(WebViewBehavioursTest, BackAndForwardButtonsReachThePageAsItsOwnEvents) {
    onDesktop([&](Application&, WebKitWebView* view) {
        json ready = page(view, R"(
            document.body.insertAdjacentHTML('beforeend',
              '<div id=pad style="position:fixed;left:0;top:0;width:400px;height:300px"></div>');
            window.seen = [];
            for (const type of ['mousedown', 'mouseup', 'click', 'auxclick'])
              addEventListener(type, (e) => seen.push([e.type, e.button, e.buttons, e.detail,
                e.target.id, e.bubbles && e.cancelable && e.composed, e.clientX, e.clientY,
                e.shiftKey]));
            history.pushState({}, '', '#second');)");
        ASSERT_TRUE(actAtViewPoint(
            view, 100, 80, {"click", "8", "keydown", "shift", "click", "9", "keyup", "shift"}));
        ASSERT_TRUE(waitUntilPage(view, "seen.length >= 4"))
            << evaluate(view, "return seen;").value_or("?");
        spinFor(500ms); // nothing more must follow: another event would be here by now
        EXPECT_EQ(page(view, "return seen;"),
                  json::parse(R"([["mousedown", 3, 8, 1, "pad", true, 100, 80, false],
                                  ["mouseup", 3, 0, 1, "pad", true, 100, 80, false],
                                  ["mousedown", 4, 16, 1, "pad", true, 100, 80, true],
                                  ["mouseup", 4, 0, 1, "pad", true, 100, 80, true]])"));
        EXPECT_EQ(webkit_web_view_get_uri(view), "https://" + server.host() + "/desktop#second")
            << "the back button does not navigate";
    });
}

// A visible file chooser of this process, if one is open.
GtkFileChooser* openChooser() {
    GtkWidget* found =
        findToplevel([](GtkWidget* window) { return GTK_IS_FILE_CHOOSER_DIALOG(window); });
    return found != nullptr ? GTK_FILE_CHOOSER(found) : nullptr;
}

TEST_F(WebViewBehavioursTest, TheFileChooserIsModalAnsweredLaterAndCancelGivesNothing) {
    const std::string folder = runDirectory() + "/to-pick";
    ASSERT_EQ(g_mkdir_with_parents(folder.c_str(), 0755), 0);
    const std::string a = folder + "/a.txt";
    const std::string b = folder + "/b.txt";
    ASSERT_TRUE(g_file_set_contents(a.c_str(), "a", 1, nullptr));
    ASSERT_TRUE(g_file_set_contents(b.c_str(), "b", 1, nullptr));
    onDesktop([&](Application&, WebKitWebView* view) {
        page(view, R"(
            document.body.insertAdjacentHTML('beforeend',
              '<input type=file id=many multiple style="position:fixed;left:20px;top:40px">' +
              '<input type=file id=one style="position:fixed;left:20px;top:120px">');
            window.changes = 0;
            many.addEventListener('change', () => ++changes);)");
        auto clickAt = [&](int x, int y) {
            clickInPage(view, x, y);
        };
        // Several files for a `multiple` input, chosen while the main loop runs on.
        clickAt(40, 50);
        GtkFileChooser* chooser = nullptr;
        ASSERT_TRUE(spinUntil([&] { return (chooser = openChooser()) != nullptr; }));
        EXPECT_TRUE(gtk_window_get_modal(GTK_WINDOW(chooser)));
        EXPECT_TRUE(gtk_file_chooser_get_select_multiple(chooser));
        // The chooser loads its folder before it can select in it.
        gtk_file_chooser_set_current_folder(chooser, folder.c_str());
        ASSERT_TRUE(spinUntil([&] {
            gtk_file_chooser_select_all(chooser);
            spinFor(100ms); // the chooser reads the folder asynchronously; the selection follows it
            GSList* chosen = gtk_file_chooser_get_filenames(chooser);
            const guint count = g_slist_length(chosen);
            g_slist_free_full(chosen, g_free);
            return count == 2;
        }));
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
        ASSERT_TRUE(waitUntilPage(view, "changes === 1"));
        EXPECT_EQ(page(view, "return [...many.files].map((f) => f.name).sort();"),
                  json({"a.txt", "b.txt"}));
        // The page reads what the user chose, though its own process cannot see the user's files.
        EXPECT_EQ(page(view, R"(
            const files = [...many.files].sort((x, y) => x.name < y.name ? -1 : 1);
            return Promise.all(files.map((f) => f.text()));)"),
                  json({"a", "b"}));

        // Cancelled: the page gets nothing, and keeps what it had.
        clickAt(40, 50);
        ASSERT_TRUE(spinUntil([&] { return (chooser = openChooser()) != nullptr; }));
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
        EXPECT_TRUE(spinUntil([] { return openChooser() == nullptr; }));
        // Nothing must follow: a cancelled chooser's change event would be here by now.
        spinFor(300ms);
        EXPECT_EQ(page(view, "return [changes, many.files.length];"), json({1, 2}));

        // One file for an input without `multiple`.
        clickAt(40, 130);
        ASSERT_TRUE(spinUntil([&] { return (chooser = openChooser()) != nullptr; }));
        EXPECT_FALSE(gtk_file_chooser_get_select_multiple(chooser));
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
        EXPECT_TRUE(spinUntil([] { return openChooser() == nullptr; }));
    });
}

TEST_F(WebViewBehavioursTest, TheCameraGoesToTheTrustedPageOnly) {
    TestServer foreign(runDirectory(), true);
    foreign.route("/ask", [](const ServedRequest&) {
        return ServedResponse{.body = R"(<!doctype html><script>
            navigator.mediaDevices.getUserMedia({video: true})
              .then((stream) => { stream.getTracks().forEach((t) => t.stop()); return 'granted'; },
                    (error) => error.name)
              .then((outcome) => parent.postMessage(outcome, '*'));
            </script>)"};
    });
    onDesktop([&](Application&, WebKitWebView* view) {
        // The engine's stand-in devices: no camera is needed.
        g_object_set(webkit_web_view_get_settings(view), "enable-mock-capture-devices", TRUE,
                     nullptr);
        const char* ask = R"(
            try {
              const stream = await navigator.mediaDevices.getUserMedia({video: true, audio: true});
              stream.getTracks().forEach((track) => track.stop());
              return 'granted';
            } catch (error) {
              return error.name;
            })";
        EXPECT_EQ(page(view, ask), "granted");
        // The screen, never: not even for the trusted page.
        EXPECT_EQ(page(view, R"(
            try {
              const stream = await navigator.mediaDevices.getDisplayMedia({video: true});
              stream.getTracks().forEach((track) => track.stop());
              return 'granted';
            } catch (error) {
              return error.name;
            })"),
                  "NotAllowedError");
        // A frame of another site inside the trusted page, not delegated the camera.
        EXPECT_EQ(page(view, R"(
            const frame = document.createElement('iframe');
            frame.src = `https://${testValues.host}/ask`;
            document.body.appendChild(frame);
            return await new Promise((r) => addEventListener('message', (e) => r(e.data)));)",
                       {{"host", foreign.host()}}),
                  "NotAllowedError");
        // The same web view, after the page went to another site.
        ASSERT_TRUE(loadHtml(view, "<!doctype html><p>elsewhere", "https://elsewhere.example/"));
        EXPECT_EQ(page(view, ask), "NotAllowedError");
    });
}

// A page stuck in a script loop is noticed: once its process has been unresponsive past the
// bound, the process is ended and the page reloaded, as when it crashes.
TEST_F(WebViewBehavioursTest, APageThatHangsHasItsProcessEndedAndIsReloaded) {
    AppContext hangsSoon = context();
    hangsSoon.setUnresponsiveBound(1000ms);
    onDesktop(std::move(hangsSoon), [&](Application&, WebKitWebView* view) {
        // The page's click handler never returns; the engine notices that the page does not
        // answer the click.
        page(view, "window.before = true; addEventListener('click', () => { for (;;) {} });");
        clickInPage(view, 10, 10);
        ASSERT_TRUE(waitUntilPage(view, "!window.before && !!document.getElementById('get')", 30s));
        EXPECT_TRUE(std::ranges::any_of(harness.process.errorLines, [](const std::string& line) {
            return line.find("the web content process stopped responding and was ended; "
                             "reloading the page") != std::string::npos;
        })) << testing::PrintToString(harness.process.errorLines);
    });
}

// The engine's network process keeps the development certificate the program accepted; after it
// is killed, the one started anew has none, and the program gives it the certificate again: the
// next load of the page is its page, not a refused certificate.
TEST_F(WebViewBehavioursTest, ADevelopmentBuildKeepsItsCertificateWhenTheNetworkProcessRestarts) {
    onDesktop([&](Application&, WebKitWebView* view) {
        const std::vector<int> network = descendantsOf(getpid(), "WebKitNetworkPr");
        ASSERT_FALSE(network.empty());
        for (int pid : network) {
            ::kill(pid, SIGKILL);
        }
        ASSERT_TRUE(spinUntil([&] {
            return std::ranges::none_of(network, [](int pid) { return ::kill(pid, 0) == 0; });
        }));
        page(view, "window.before = true;");
        webkit_web_view_reload(view);
        EXPECT_TRUE(waitUntilPage(view, "!window.before && !!document.getElementById('get')"))
            << evaluate(view, "return document.body.innerText;").value_or("?");
    });
}

TEST_F(WebViewBehavioursTest, AKilledContentProcessReloadsThePageUntilItKeepsEnding) {
    onDesktop([&](Application&, WebKitWebView* view) {
        for (int round = 1; round <= 4; ++round) {
            page(view, "window.before = true;");
            const std::vector<int> processes = descendantsOf(getpid(), kWebProcessCommand);
            ASSERT_FALSE(processes.empty());
            for (int pid : processes) {
                ::kill(pid, SIGKILL);
            }
            if (round <= 3) {
                // The start page again: a new document, without the mark of the old one.
                ASSERT_TRUE(
                    waitUntilPage(view, "!window.before && !!document.getElementById('get')"))
                    << "round " << round;
            }
        }
        // The fourth end within a minute: the error page instead of a fourth reload.
        ASSERT_TRUE(waitUntilPage(view, "!!document.getElementById('reload')"));
        EXPECT_EQ(page(view, "return document.querySelector('h1').textContent;"), "Dovrel");
        EXPECT_EQ(webkit_web_view_get_uri(view), "https://" + server.host() + "/desktop");
        // Its Reload button brings the start page back.
        page(view, "document.getElementById('reload').click();");
        EXPECT_TRUE(waitUntilPage(view, "!!document.getElementById('get')"))
            << evaluate(view, "return [location.href, document.body.innerHTML];").value_or("?")
            << webkit_web_view_get_uri(view);
    });
}

} // namespace
} // namespace dovrel::e2e
