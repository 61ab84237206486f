// Process control that records how the process would have ended instead of ending it.
#pragma once

#include "app/ProcessControl.h"

#include <optional>
#include <string>
#include <vector>

namespace dovrel::test {

class FakeProcessControl final : public ProcessControl {
public:
    void writeError(std::string_view line) override { errorLines.emplace_back(line); }
    void exit(int status) override {
        if (!exitStatus && !abortMessage) {
            exitStatus = status;
        }
    }
    void abort(std::string_view message) override {
        if (!exitStatus && !abortMessage) {
            abortMessage = std::string(message);
        }
    }

    std::vector<std::string> errorLines;
    std::optional<int> exitStatus;
    std::optional<std::string> abortMessage;
};

} // namespace dovrel::test
