// Process control that records how the process would have ended or started again instead of
// doing it, over an environment of its own.
#pragma once

#include "app/ProcessControl.h"

#include <map>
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
    std::optional<std::string> environment(std::string_view name) const override {
        auto found = variables.find(std::string(name));
        return found != variables.end() ? std::optional<std::string>(found->second) : std::nullopt;
    }
    void setEnvironment(std::string_view name, std::string_view value) override {
        variables[std::string(name)] = std::string(value);
    }
    Result<void> restart(std::span<const EnvironmentVariable> set) override {
        auto& restart = restarts.emplace_back();
        for (const EnvironmentVariable& variable : set) {
            restart.emplace(std::string(variable.name), std::string(variable.value));
        }
        if (restartFailure) {
            return fail(*restartFailure);
        }
        return {};
    }

    std::vector<std::string> errorLines;
    std::optional<int> exitStatus;
    std::optional<std::string> abortMessage;
    // The environment; what restarts asked to set, one map each.
    std::map<std::string, std::string> variables;
    std::vector<std::map<std::string, std::string>> restarts;
    std::optional<std::string> restartFailure;
};

} // namespace dovrel::test
