// Custom-scheme requests as a page can shape them: the method and address, any headers, any
// body. Input: "METHOD URL" on the first line, then "Name: value" lines, an empty line and the
// body. Decoding must answer or refuse, never fail otherwise.
#include "bridge/SchemeCarrier.h"
#include "fuzz/FuzzInput.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace dovrel;
    std::string_view input = fuzz::text(data, size);
    SchemeRequest request;
    const std::size_t headEnd = input.find("\n\n");
    const std::string_view head = input.substr(0, headEnd);
    if (headEnd != std::string_view::npos) {
        const std::string_view body = input.substr(headEnd + 2);
        request.body.assign(body.begin(), body.end());
    }
    const auto lines = fuzz::split(head, '\n');
    const std::string_view first = lines.front();
    const std::size_t space = first.find(' ');
    request.method = std::string(first.substr(0, space));
    request.url = space == std::string_view::npos ? "" : std::string(first.substr(space + 1));
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t colon = lines[i].find(": ");
        if (colon != std::string_view::npos) {
            request.headers.emplace_back(lines[i].substr(0, colon), lines[i].substr(colon + 2));
        }
    }
    static UrlCache urls(16); // shared between inputs, as between requests
    // One key is this launch's: requests with any other end unanswered before their body.
    auto received =
        receiveIpcRequest(std::move(request), PageAddress{"main", 1, 1}, true, urls,
                          [](std::string_view key) { return key == "0123456789abcdefghij"; });
    if (std::holds_alternative<ForeignKey>(received)) {
        return 0;
    }
    if (auto* answer = std::get_if<SchemeResponse>(&received)) {
        if (answer->status != 200 && answer->body.empty()) {
            std::abort(); // a refusal always says why
        }
        return 0;
    }
    // What decodes is answered as the bridge answers: an error echoing the command.
    const auto& decoded = std::get<BridgeRequest>(received);
    const SchemeResponse answer = schemeAnswer(BridgeResponse::fail("Command " + decoded.command));
    if (answer.status != 200) {
        std::abort();
    }
    return 0;
}
