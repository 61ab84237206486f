// Start-up and memory of the whole program against the least WebKitGTK program that does the same
// (bench/raw): each is started in turn as a child process, loads the same page from the same
// local HTTPS server, and the page makes one call as soon as its script runs (the bridge's
// invoke, or a fetch of the raw program's custom scheme) and then tells the server. Measured:
// the time from starting the process to the server hearing of the answer, and the proportional
// memory (PSS) of the child's whole process tree (the program and the engine's processes) once
// the page has loaded and settled. Run under a display:
//   tests/e2e/with-display.sh build/bench/dovrel_startup_bench [ROUNDS]
// With `--once shell|raw` it starts one program, waits for the answer and ends: a whole-process
// measure of start-up for an outside timer.
#include "tests/e2e/support/Desktop.h"
#include "tests/e2e/support/ProcessMemory.h"
#include "tests/e2e/support/TestServer.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace dovrel::e2e;
using Clock = std::chrono::steady_clock;

// The page: one call as soon as its script runs, then a request that tells the server.
constexpr const char* kPage = R"(<!doctype html><title>start-up</title><p>start-up</p><script>
const call = window.__SHELL__
  ? __SHELL__.core.invoke('plugin:app|name')
  : fetch('raw://localhost/name', {method: 'POST', body: '{}'}).then((r) => r.json());
call.then((name) => fetch('/ready?name=' + encodeURIComponent(name)),
          (e) => fetch('/ready?error=' + encodeURIComponent(String(e))));
</script>)";

struct Sample {
    double startupMs = 0;
    double pssMiB = 0;
};

class Bench {
public:
    Bench() : server_(runDirectory()) {
        server_.route("/desktop",
                      [](const ServedRequest&) { return ServedResponse{.body = kPage}; });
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
            spinFor(settle);
            sample.pssMiB = double(treeMemoryOf(child.pid()).pssKiB) / 1024.0;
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
    std::vector<double> memory[2];
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 2; ++side) {
            auto sample = bench.run(side == 0 ? "shell" : "raw", 2s);
            if (!sample) {
                return 1;
            }
            startup[side].push_back(sample->startupMs);
            memory[side].push_back(sample->pssMiB);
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
    row("memory: PSS of the process tree", memory[0], memory[1], "MiB");
    return 0;
}
