// Reads /proc: the stat file for parents and names, smaps_rollup for the figures.
#include "tests/e2e/support/ProcessMemory.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

namespace dovrel::e2e {

// Reads memory figures and parent links from /proc and adds them up over a process tree.
// processTable takes a snapshot, descendantsOf follows parents through it, and treeMemoryOf calls
// memoryOf for each process found. Processes may end between these steps, and one without figures
// then adds nothing. memoryOf wants an Rss line before it returns a value, which keeps "no
// figures" apart from zero.
std::optional<MemoryFigures> memoryOf(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    if (!in) {
        return std::nullopt;
    }
    MemoryFigures figures;
    bool seen = false;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string key;
        long kib = 0;
        // "Rss: 1234 kB" gives the key "Rss:" and 1234; the unit is left unread.
        fields >> key >> kib;
        if (key == "Rss:") {
            figures.rssKiB = kib;
            seen = true;
        } else if (key == "Pss:") {
            figures.pssKiB = kib;
        }
    }
    if (!seen) {
        return std::nullopt;
    }
    return figures;
}

namespace {

struct ProcessEntry {
    int parent = 0;
    std::string name;
    char state = '?';
};

// Every process now running: its parent and command name, from /proc/<pid>/stat
// ("pid (name) state ppid ..."; the name may itself hold spaces and parentheses).
std::map<int, ProcessEntry> processTable() {
    std::map<int, ProcessEntry> table;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pidText = entry.path().filename().string();
        // Only names made of digits are processes; /proc also holds entries such as "meminfo".
        if (pidText.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        if (!std::getline(in, stat)) {
            continue; // ended meanwhile
        }
        const auto open = stat.find('(');
        // The last parenthesis ends the name: "42 (a) b) S 7" gives the name "a) b", state S and
        // parent 7.
        const auto close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) {
            continue;
        }
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        int parent = 0;
        rest >> state >> parent;
        table[std::atoi(pidText.c_str())] = {parent, stat.substr(open + 1, close - open - 1),
                                             state.empty() ? '?' : state[0]};
    }
    return table;
}

} // namespace

std::vector<int> descendantsOf(int root, const std::string& name) {
    const auto table = processTable();
    std::vector<int> found;
    for (const auto& [pid, entry] : table) {
        // Walk up until the root, the top, or a loop's worth of steps.
        int up = entry.parent;
        // The stat files are read one after another, so the links may not fit together; the step
        // limit ends the walk even then. With root 10, process 30 under 20 under 10 goes from 20
        // to 10 and matches. A parent missing from the table becomes 0 and stops the walk.
        for (int steps = 0; up > 1 && up != root && steps < 64; ++steps) {
            auto parent = table.find(up);
            up = parent == table.end() ? 0 : parent->second.parent;
        }
        if (up == root && (name.empty() || entry.name == name)) {
            found.push_back(pid);
        }
    }
    return found;
}

// Looks at direct children only; an ended process keeps its stat file, with state Z, until it is
// reaped.
std::vector<int> zombieChildrenOf(int parent) {
    std::vector<int> found;
    for (const auto& [pid, entry] : processTable()) {
        if (entry.parent == parent && entry.state == 'Z') {
            found.push_back(pid);
        }
    }
    return found;
}

// Shared pages count in full for each process in the Rss sum but once in total in the Pss sum: 300
// KiB shared evenly by three processes adds 900 and 300.
MemoryFigures treeMemoryOf(int root) {
    MemoryFigures total = memoryOf(root).value_or(MemoryFigures{});
    for (int pid : descendantsOf(root)) {
        if (auto figures = memoryOf(pid)) {
            total.rssKiB += figures->rssKiB;
            total.pssKiB += figures->pssKiB;
        }
    }
    return total;
}

} // namespace dovrel::e2e
