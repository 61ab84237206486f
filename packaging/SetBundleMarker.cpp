// Packaging tool: writes a packaging kind's text over the 27-byte marker that the program
// carries (commands/app/AppPlugin.cpp), so the packaged program answers that kind. The marker
// must occur exactly once; the file is rewritten through a temporary file with its mode kept.
// usage: dovrel_set_bundle_marker <program> <marker> <replacement>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

namespace {

int failWith(const std::string& message) {
    std::fprintf(stderr, "dovrel_set_bundle_marker: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <program> <marker> <replacement>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path program = argv[1];
    const std::string marker = argv[2];
    const std::string replacement = argv[3];
    if (marker.empty() || replacement.size() != marker.size()) {
        return failWith("the replacement must have the marker's length (" +
                        std::to_string(marker.size()) + " bytes)");
    }

    std::ifstream in(program, std::ios::binary);
    if (!in) {
        return failWith("cannot read " + program.string());
    }
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    const std::size_t at = bytes.find(marker);
    if (at == std::string::npos) {
        return failWith(program.string() + " carries no marker \"" + marker + "\"");
    }
    if (bytes.find(marker, at + 1) != std::string::npos) {
        return failWith(program.string() + " carries the marker more than once");
    }
    bytes.replace(at, marker.size(), replacement);

    std::filesystem::path temporary = program;
    temporary += ".marking";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), std::streamsize(bytes.size()));
        if (!out.flush()) {
            std::filesystem::remove(temporary);
            return failWith("cannot write " + temporary.string());
        }
    }
    std::error_code error;
    std::filesystem::permissions(temporary, std::filesystem::status(program).permissions(), error);
    if (!error) {
        std::filesystem::rename(temporary, program, error);
    }
    if (error) {
        std::filesystem::remove(temporary);
        return failWith(program.string() + ": " + error.message());
    }
    return 0;
}
