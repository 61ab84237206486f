// What the user sees: the page's first paint in the web view and on the compositor's screen, the
// safe graphics mode the desktop entry's action starts, and the one start again in that mode
// when the web content process keeps ending before the page loads.
//
// These machines have no GPU (/dev/dri), so the engine paints on its software path only; a
// broken update of that path, the commonest cause of blank windows, still fails here.
#include "app/SafeGraphics.h"
#include "tests/e2e/support/DesktopTest.h"
#include "tests/e2e/support/ProcessMemory.h"

#include <algorithm>
#include <bit>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtk/gtk.h>
#include <map>
#include <sstream>
#include <webkit2/webkit2.h>

namespace dovrel::e2e {
namespace {

// A colour no blank, black or half-drawn view shows.
constexpr unsigned kRed = 0x2e, kGreen = 0x8b, kBlue = 0x57;
constexpr const char* kSolidPage =
    "<!doctype html><html style='background:#2e8b57'><body style='margin:0'></body></html>";

bool near(unsigned a, unsigned b) {
    return (a > b ? a - b : b - a) <= 2;
}

// A picture of 8-bit channels: pixels `step` bytes apart in rows `stride` bytes apart, with
// red, green and blue at these offsets in each pixel.
struct Pixels {
    const unsigned char* data;
    int width, height, stride, step;
    int red, green, blue;
};
// How many of its pixels are in the page's colour.
long pagePixels(const Pixels& p) {
    long found = 0;
    for (int y = 0; y < p.height; ++y) {
        const unsigned char* row = p.data + std::ptrdiff_t(y) * p.stride;
        for (int x = 0; x < p.width; ++x) {
            const unsigned char* pixel = row + std::ptrdiff_t(x) * p.step;
            found += near(pixel[p.red], kRed) && near(pixel[p.green], kGreen) &&
                     near(pixel[p.blue], kBlue);
        }
    }
    return found;
}

// The view as it draws itself (its own drawing, through the toolkit): the share of its pixels in
// the page's colour.
double shareOfPageColourDrawn(WebKitWebView* view) {
    GtkWidget* widget = GTK_WIDGET(view);
    const int scale = gtk_widget_get_scale_factor(widget);
    const int width = gtk_widget_get_allocated_width(widget) * scale;
    const int height = gtk_widget_get_allocated_height(widget) * scale;
    if (width <= 0 || height <= 0) {
        return 0;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_surface_set_device_scale(surface, scale, scale);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(widget, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // ARGB32 is a native-endian 32-bit word: blue, green, red, alpha in memory here.
    static_assert(std::endian::native == std::endian::little);
    const long found = pagePixels({cairo_image_surface_get_data(surface), width, height,
                                   cairo_image_surface_get_stride(surface), 4, 2, 1, 0});
    cairo_surface_destroy(surface);
    return double(found) / (double(width) * height);
}

// The pixels of the page's colour in a picture file (failures are said in `failure`).
long pagePixelsInPicture(const std::filesystem::path& file, std::string& failure) {
    GError* error = nullptr;
    GdkPixbuf* picture = gdk_pixbuf_new_from_file(file.c_str(), &error);
    if (picture == nullptr) {
        failure = error->message;
        g_clear_error(&error);
        return 0;
    }
    const long found =
        pagePixels({gdk_pixbuf_get_pixels(picture), gdk_pixbuf_get_width(picture),
                    gdk_pixbuf_get_height(picture), gdk_pixbuf_get_rowstride(picture),
                    gdk_pixbuf_get_n_channels(picture), 0, 1, 2});
    g_object_unref(picture);
    return found;
}

class GraphicsTest : public DesktopTest {
protected:
    GraphicsTest() : DesktopTest(kSolidPage) {}
};

// The page's colour fills the view as the toolkit draws it, under X11 and Wayland alike.
TEST_F(GraphicsTest, TheFirstPaintShowsThePagesColourInTheView) {
    onDesktop([](Application&, WebKitWebView* view) {
        double share = 0;
        EXPECT_TRUE(spinUntil([&] { return (share = shareOfPageColourDrawn(view)) >= 0.95; }))
            << "the view's share of the page's colour: " << share;
    });
}

// The screen as the compositor made it (Weston painting with pixman, grabbed by its
// screenshooter): at least the view's area in the page's colour.
TEST_F(GraphicsTest, TheCompositorShowsThePagesColourOnScreen) {
    onDesktop([](Application&, WebKitWebView* view) {
        GtkWidget* widget = GTK_WIDGET(view);
        const int scale = gtk_widget_get_scale_factor(widget);
        const long viewPixels = long(gtk_widget_get_allocated_width(widget)) * scale *
                                gtk_widget_get_allocated_height(widget) * scale;
        ASSERT_GT(viewPixels, 0);
        const std::filesystem::path shots = runDirectory() + "/screenshots";
        std::filesystem::create_directories(shots);
        // One grab after another, each in a child process while this loop keeps running (the
        // engine paints on it); the screenshooter writes its picture into the folder it runs in.
        std::optional<ChildProcess> grab;
        long found = 0;
        std::string failure;
        const bool shown = spinUntil(
            [&] {
                if (grab && !grab->exited()) {
                    return false;
                }
                if (grab) {
                    failure = grab->stderrText();
                    for (const auto& entry : std::filesystem::directory_iterator(shots)) {
                        found = pagePixelsInPicture(entry.path(), failure);
                        std::filesystem::remove(entry.path());
                    }
                    if (found >= viewPixels * 9 / 10) {
                        return true;
                    }
                }
                grab.emplace(std::vector<std::string>{
                    "sh", "-c", "cd \"$1\" && exec weston-screenshooter", "sh", shots.string()});
                return false;
            },
            20s);
        EXPECT_TRUE(shown) << found << " of the view's " << viewPixels
                           << " pixels in the page's colour on screen; " << failure;
    });
}

// Before the program starts again it gives up its instance name, and the name is free as soon as
// that returns: the next image finds no owner to hand over to.
TEST_F(GraphicsTest, TheInstanceNameIsFreeAsSoonAsTheProgramGivesItUp) {
    onDesktop([this](Application& app, WebKitWebView*) {
        const std::string name = app.context().singleInstanceName();
        ASSERT_TRUE(busNameHasOwner(name));
        ASSERT_TRUE(harness.gtk.eventLoop.releaseSingleInstance());
        EXPECT_FALSE(busNameHasOwner(name));
        EXPECT_TRUE(harness.gtk.eventLoop.releaseSingleInstance()) << "nothing left to give up";
    });
}

// What a process of the program's tree was started with.
std::map<std::string, std::string> environmentOf(int pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ");
    std::map<std::string, std::string> variables;
    std::string entry;
    while (std::getline(file, entry, '\0')) {
        const auto equals = entry.find('=');
        if (equals != std::string::npos) {
            variables[entry.substr(0, equals)] = entry.substr(equals + 1);
        }
    }
    return variables;
}

// The command of the desktop entry's safe-graphics action, split at its spaces.
std::vector<std::string> safeGraphicsAction() {
    std::ifstream entry(DOVREL_SOURCE_DIR "/packaging/com.dovrel.desktop.desktop");
    std::string line;
    bool inAction = false;
    while (std::getline(entry, line)) {
        if (line.starts_with('[')) {
            inAction = line == "[Desktop Action safe-graphics]";
        } else if (inAction && line.starts_with("Exec=")) {
            std::istringstream words(line.substr(5));
            std::vector<std::string> command;
            for (std::string word; words >> word;) {
                command.push_back(word);
            }
            return command;
        }
    }
    return {};
}

class SafeGraphicsTest : public ::testing::Test {
protected:
    SafeGraphicsTest() : server(runDirectory()) {
        server.route("/desktop", [](const ServedRequest&) {
            return ServedResponse{.body = "<!doctype html><script>fetch('/shown')</script>"};
        });
    }
    std::vector<std::string> appArguments() {
        return {DOVREL_E2E_APP, "--host", server.host(), "--certificate", server.certificatePath()};
    }
    std::size_t requestsFor(const std::string& path) {
        return std::size_t(std::ranges::count(server.requests(), path, &ServedRequest::path));
    }
    // The web content processes of `app` once it shows the page.
    std::vector<int> webProcessesShowingThePage(const ChildProcess& app) {
        std::vector<int> processes;
        EXPECT_TRUE(spinUntil([&] {
            processes = descendantsOf(app.pid(), kWebProcessCommand);
            return requestsFor("/shown") > 0 && !processes.empty();
        }));
        return processes;
    }

    TestServer server;
};

// The desktop entry's action starts the program in the mode: its web processes have the
// engine's switches, and a switch the user set keeps the user's value.
TEST_F(SafeGraphicsTest, TheDesktopActionStartsWebProcessesWithTheSwitches) {
    std::vector<std::string> action = safeGraphicsAction();
    ASSERT_EQ(action, (std::vector<std::string>{"env", "DOVREL_SAFE_GRAPHICS=1", "dovrel"}));
    for (const bool userSetOne : {false, true}) {
        SCOPED_TRACE(userSetOne ? "the user set CPU rendering off" : "nothing set by the user");
        std::vector<std::string> command = {"env"};
        if (userSetOne) {
            command.emplace_back("WEBKIT_SKIA_ENABLE_CPU_RENDERING=0");
        }
        command.insert(command.end(), action.begin() + 1, action.end() - 1);
        const std::vector<std::string> program = appArguments();
        command.insert(command.end(), program.begin(), program.end());
        const std::size_t before = requestsFor("/shown");
        ChildProcess app(command);
        ASSERT_TRUE(spinUntil([&] { return requestsFor("/shown") > before; }));
        const std::vector<int> processes = descendantsOf(app.pid(), kWebProcessCommand);
        ASSERT_FALSE(processes.empty());
        for (int pid : processes) {
            auto variables = environmentOf(pid);
            EXPECT_EQ(variables["WEBKIT_DMABUF_RENDERER_FORCE_SHM"], "1") << pid;
            EXPECT_EQ(variables["WEBKIT_SKIA_ENABLE_CPU_RENDERING"], userSetOne ? "0" : "1") << pid;
            EXPECT_FALSE(variables.contains("WEBKIT_DISABLE_DMABUF_RENDERER")) << pid;
        }
        EXPECT_EQ(closeWindowOf(app), 0) << app.stderrText();
    }
}

std::size_t linesStartingWith(const std::string& text, std::string_view start) {
    std::size_t count = 0;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        count += line.starts_with(start);
    }
    return count;
}

// The web content process is killed twice before the page commits (its response is held back
// meanwhile): the program starts itself again once, in the same process, in the mode; that start
// holds the instance name and loads the page.
TEST_F(SafeGraphicsTest, TwoEarlyEndsStartTheProgramAgainOnceInTheMode) {
    server.route("/desktop", [this](const ServedRequest&) {
        // The first two loads stay pending until their processes are gone.
        return ServedResponse{.body = "<!doctype html><script>fetch('/shown')</script>",
                              .delayMs = requestsFor("/desktop") <= 2 ? 60'000u : 0u};
    });
    ChildProcess app(appArguments());
    for (std::size_t load = 1; load <= 2; ++load) {
        ASSERT_TRUE(spinUntil([&] { return requestsFor("/desktop") == load; }))
            << "load " << load << " did not start; " << app.stderrText();
        std::vector<int> killed;
        ASSERT_TRUE(spinUntil([&] {
            for (int pid : descendantsOf(app.pid(), kWebProcessCommand)) {
                if (::kill(pid, SIGKILL) == 0) {
                    killed.push_back(pid);
                }
            }
            return !killed.empty();
        }));
    }
    const std::vector<int> processes = webProcessesShowingThePage(app);
    EXPECT_FALSE(app.exited()) << app.stderrText();
    EXPECT_EQ(requestsFor("/desktop"), 3u);
    EXPECT_EQ(requestsFor("/shown"), 1u);
    for (int pid : processes) {
        auto variables = environmentOf(pid);
        EXPECT_EQ(variables["DOVREL_SAFE_GRAPHICS"], "1") << pid;
        EXPECT_EQ(variables["WEBKIT_DMABUF_RENDERER_FORCE_SHM"], "1") << pid;
        EXPECT_EQ(variables["WEBKIT_SKIA_ENABLE_CPU_RENDERING"], "1") << pid;
    }
    const std::string& said = app.stderrText();
    EXPECT_EQ(linesStartingWith(said, kSafeGraphicsRestartLine), 1u) << said;
    EXPECT_EQ(linesStartingWith(said, "dovrel: safe graphics mode:"), 1u) << said;
    EXPECT_EQ(busNameOwnerProcess("com.dovrel.desktop.Devel"), app.pid());
    // The earlier image's processes ended before it was replaced: none is left a zombie of the
    // new one, which never started them and would never reap them.
    EXPECT_EQ(zombieChildrenOf(app.pid()), std::vector<int>{});
    EXPECT_EQ(closeWindowOf(app), 0) << said;
}

} // namespace
} // namespace dovrel::e2e
