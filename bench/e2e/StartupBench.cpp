// Start-up and memory of the whole program against the least WebKitGTK program that does the same
// (bench/raw): each is started in turn as a child process, loads the same page from the same
// local HTTPS server, and the page makes one call as soon as its script runs (the bridge's
// invoke, or a fetch of the raw program's custom scheme) and then tells the server. Measured:
// the time from starting the process to the server hearing of the answer; the time to the first
// frame with the page on screen (the engine has no signal for it: a thread reads the screen's
// centre pixel, which any placement of the window covers, from the X server until it has the
// page's colour); and the proportional memory (PSS) of the child's whole process tree (the
// program and the engine's processes) once the page has loaded and settled. The raw program's
// first frame is the engine's own floor. Run under an X display:
//   tests/e2e/with-display.sh build/bin/dovrel_startup_bench [ROUNDS]
// With `--once shell|raw` it starts one program, waits for the answer and ends: a whole-process
// measure of start-up for an outside timer.
#include "tests/e2e/support/Desktop.h"
#include "tests/e2e/support/ProcessMemory.h"
#include "tests/e2e/support/TestServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace dovrel::e2e;
using Clock = std::chrono::steady_clock;

// The page's colour, as the X server gives a pixel of it (TrueColor, 8 bits a channel).
constexpr unsigned long kPageColour = 0x2e86de;

// The page, in that colour: one call as soon as its script runs, then a request that tells the
// server.
std::string pageText() {
    char colour[8];
    std::snprintf(colour, sizeof colour, "#%06lx", kPageColour);
    return std::string("<!doctype html><title>start-up</title><style>html { background: ") +
           colour + " }</style>" + R"(<p>start-up</p><script>
const call = window.__SHELL__
  ? __SHELL__.core.invoke('plugin:app|name')
  : fetch('raw://localhost/name', {method: 'POST', body: '{}'}).then((r) => r.json());
call.then((name) => fetch('/ready?name=' + encodeURIComponent(name)),
          (e) => fetch('/ready?error=' + encodeURIComponent(String(e))));
</script>)";
}

// What the shell's process tree may hold over the raw program's (PSS, medians), accounted for
// in docs/NOTES.md: spell checking's dictionaries and libraries (about 7 MiB, which the raw program
// lacks), the program's own code and data (about 2.5 MiB), and the page API's scripts in the web
// process (about 3 MiB: its objects and code, and more of the engine's JavaScript library used).
constexpr double kMemoryBudgetMiB = 16;

// The process tree's parts, by the kernel's command name (15 characters) but the first.
constexpr const char* kPartNames[] = {"the program", "web process", "network process", "the rest"};
constexpr int kParts = 4;

struct Sample {
    double startupMs = 0;
    double paintMs = 0;
    double pssMiB = 0;
    double partMiB[kParts] = {}; // the PSS of each part; they add up to pssMiB
};

// The PSS of each part of `root`'s tree, in MiB.
void measureParts(int root, Sample& sample) {
    auto mib = [](int pid) {
        const auto figures = memoryOf(pid);
        return figures ? double(figures->pssKiB) / 1024.0 : 0.0;
    };
    sample.partMiB[0] = mib(root);
    const std::vector<int> web = descendantsOf(root, kWebProcessCommand);
    const std::vector<int> network = descendantsOf(root, "WebKitNetworkPr");
    for (int pid : descendantsOf(root)) {
        const int part = std::ranges::count(web, pid) > 0       ? 1
                         : std::ranges::count(network, pid) > 0 ? 2
                                                                : 3;
        sample.partMiB[part] += mib(pid);
    }
}

// Watches the screen's centre from its own connection to the X server, every millisecond, and
// keeps the time its pixel first has the page's colour.
class PaintWatch {
public:
    PaintWatch() : display_(XOpenDisplay(nullptr)) {
        if (display_ == nullptr) {
            return;
        }
        thread_ = std::thread([this] { watch(); });
    }
    ~PaintWatch() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    PaintWatch(const PaintWatch&) = delete;
    PaintWatch& operator=(const PaintWatch&) = delete;

    bool watching() const { return display_ != nullptr; }

    // When the page's colour was first seen, once it has been.
    std::optional<Clock::time_point> painted() const {
        return seen_ ? std::optional(paintedAt_) : std::nullopt;
    }

private:
    void watch() {
        const int screen = DefaultScreen(display_);
        const Window root = RootWindow(display_, screen);
        const int x = DisplayWidth(display_, screen) / 2;
        const int y = DisplayHeight(display_, screen) / 2;
        while (!stop_ && !seen_) {
            if (XImage* image = XGetImage(display_, root, x, y, 1, 1, AllPlanes, ZPixmap)) {
                const unsigned long pixel = XGetPixel(image, 0, 0) & 0xffffff;
                XDestroyImage(image);
                if (pixel == kPageColour) {
                    paintedAt_ = Clock::now();
                    seen_ = true;
                    break;
                }
            }
            std::this_thread::sleep_for(1ms);
        }
    }

    Display* display_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> seen_{false};
    Clock::time_point paintedAt_{};
};

class Bench {
public:
    Bench() : server_(runDirectory()) {
        server_.route("/desktop", [page = pageText()](const ServedRequest&) {
            return ServedResponse{.body = page};
        });
        server_.route("/ready", [this](const ServedRequest&) {
            ready_ = Clock::now();
            return ServedResponse{.contentType = "text/plain", .body = "ok"};
        });
    }

    std::vector<std::string> command(const std::string& side) const {
        if (side == "shell") {
            return {DOVREL_E2E_APP, "--host", server_.host(), "--certificate",
                    server_.certificatePath()};
        }
        return {DOVREL_RAW_WEBKIT, "https://" + server_.host() + "/desktop",
                server_.certificatePath()};
    }

    // Starts `side`, waits for the page's answer, measures the tree after `settle`, ends it.
    std::optional<Sample> run(const std::string& side, std::chrono::milliseconds settle) {
        ready_.reset();
        const std::size_t requestsBefore = server_.requests().size();
        // Only measured rounds watch the screen (a whole-process run is timed from outside).
        std::optional<PaintWatch> paint;
        if (settle.count() > 0) {
            paint.emplace();
        }
        const Clock::time_point start = Clock::now();
        ChildProcess child(command(side));
        if (!spinUntil([&] { return ready_.has_value() || child.exited(); }, 60s) || !ready_) {
            std::fprintf(stderr, "%s: no answer from the page\n%s", side.c_str(),
                         child.stderrText().c_str());
            return std::nullopt;
        }
        const auto& requests = server_.requests();
        for (std::size_t i = requestsBefore; i < requests.size(); ++i) {
            if (requests[i].path == "/ready" &&
                requests[i].query.find("error") != std::string::npos) {
                std::fprintf(stderr, "%s: the call failed: %s\n", side.c_str(),
                             requests[i].query.c_str());
                return std::nullopt;
            }
        }
        Sample sample;
        sample.startupMs = std::chrono::duration<double, std::milli>(*ready_ - start).count();
        if (settle.count() > 0) {
            // The frame may come after the answer; it comes within seconds or not at all.
            spinUntil([&] { return paint->painted().has_value(); }, 10s);
            const auto painted = paint->painted();
            if (!painted) {
                std::fprintf(stderr, "%s: %s\n", side.c_str(),
                             paint->watching() ? "the page's colour never reached the screen"
                                               : "no X display to read the first frame from");
                return std::nullopt;
            }
            sample.paintMs = std::chrono::duration<double, std::milli>(*painted - start).count();
            spinFor(settle);
            sample.pssMiB = double(treeMemoryOf(child.pid()).pssKiB) / 1024.0;
            measureParts(child.pid(), sample);
        }
        kill(child.pid(), SIGTERM);
        child.waitForExit(10s);
        return sample;
    }

private:
    TestServer server_;
    std::optional<Clock::time_point> ready_;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void row(const char* what, const std::vector<double>& shell, const std::vector<double>& raw,
         const char* unit) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < shell.size() && i < raw.size(); ++i) {
        ratios.push_back(shell[i] / raw[i]);
    }
    const auto [low, high] = std::ranges::minmax(ratios);
    std::printf("| %-38s | %8.1f %-3s | %8.1f %-3s | %5.2f | %4.2f-%4.2f |\n", what, median(shell),
                unit, median(raw), unit, median(ratios), low, high);
}

} // namespace

int main(int argc, char** argv) {
    Bench bench;
    if (argc == 3 && std::string(argv[1]) == "--once") {
        return bench.run(argv[2], 0ms) ? 0 : 1;
    }
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // One of each first, not counted: the files the programs read are then in the page cache.
    if (!bench.run("shell", 0ms) || !bench.run("raw", 0ms)) {
        return 1;
    }
    std::vector<double> startup[2];
    std::vector<double> paint[2];
    std::vector<double> memory[2];
    std::vector<double> parts[2][kParts];
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            auto sample = bench.run(side == 0 ? "shell" : "raw", 2s);
            if (!sample) {
                return 1;
            }
            startup[side].push_back(sample->startupMs);
            paint[side].push_back(sample->paintMs);
            memory[side].push_back(sample->pssMiB);
            for (int part = 0; part < kParts; ++part) {
                parts[side][part].push_back(sample->partMiB[part]);
            }
        }
    }
    std::printf("\nStart-up and memory against a minimal WebKitGTK program, median of %d rounds "
                "(the two in turn); ratio: median and range of the rounds' ratios\n\n",
                rounds);
    std::printf("| %-38s | %12s | %12s | %5s | %9s |\n", "measure", "shell", "raw", "ratio",
                "of rounds");
    std::printf("|%s|%s|%s|%s|%s|\n", std::string(40, '-').c_str(), std::string(14, '-').c_str(),
                std::string(14, '-').c_str(), std::string(7, '-').c_str(),
                std::string(11, '-').c_str());
    row("start-up: process start to 1st answer", startup[0], startup[1], "ms");
    row("first painted frame (raw: the floor)", paint[0], paint[1], "ms");
    row("memory: PSS of the process tree", memory[0], memory[1], "MiB");
    std::printf("\nThe process tree's PSS by part, medians (MiB)\n\n| %-16s | %8s | %8s | %8s |\n",
                "part", "shell", "raw", "over");
    std::printf("|%s|%s|%s|%s|\n", std::string(18, '-').c_str(), std::string(10, '-').c_str(),
                std::string(10, '-').c_str(), std::string(10, '-').c_str());
    for (int part = 0; part < kParts; ++part) {
        const double shell = median(parts[0][part]);
        const double raw = median(parts[1][part]);
        std::printf("| %-16s | %8.1f | %8.1f | %+8.1f |\n", kPartNames[part], shell, raw,
                    shell - raw);
    }
    const double over = median(memory[0]) - median(memory[1]);
    const bool within = over <= kMemoryBudgetMiB;
    std::printf("\nmemory over the raw program: %.1f MiB, %s its budget of %.0f MiB\n", over,
                within ? "within" : "OVER", kMemoryBudgetMiB);
    return within ? 0 : 1;
}
