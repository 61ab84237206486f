// Custom-scheme requests: methods, decoding order and messages, answers.
#include "bridge/SchemeCarrier.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

// Covers the path of a custom-scheme request from raw method, URL, headers and body bytes to an
// answer. Decoding turns a POST into a bridge request or the first fault it meets; the receiving
// step also deals with the method, a missing web view and the launch key. Answers are then written
// with the outcome in a header. The helpers build one good request and vary a part of it, so a
// failure points at that part. The last test covers asset paths of the shell scheme.
const PageAddress kPage{"main", 1, 1};

// The default URL holds the command percent-encoded, %3A for the colon and %7C for the bar. The
// body goes in as bytes, so it may hold text that is not valid UTF-8.
SchemeRequest post(HttpHeaders headers, std::string body = "{}",
                   std::string url = "ipc://localhost/plugin%3Aapp%7Cversion") {
    return SchemeRequest{"POST", std::move(url), std::move(headers),
                         Bytes(body.begin(), body.end())};
}

HttpHeaders goodHeaders() {
    return {{"Content-Type", "application/json"},
            {"Shell-Invoke-Key", "0123456789abcdefghij"},
            {"Origin", "https://dovrel.com"},
            {"Shell-Callback", "12"},
            {"Shell-Error", "13"}};
}

// Takes out any header with this exact name and, if a value is given, appends it at the end.
// nullopt therefore means a missing header, and an empty string one that is present but empty.
HttpHeaders with(HttpHeaders headers, const std::string& name, std::optional<std::string> value) {
    std::erase_if(headers, [&](const auto& h) { return h.first == name; });
    if (value) {
        headers.emplace_back(name, *value);
    }
    return headers;
}

Result<BridgeRequest> decode(SchemeRequest request) {
    UrlCache urls(4);
    return decodeSchemeRequest(std::move(request), kPage, urls);
}

// Accepts one fixed key as this launch's own. Besides an ordinary response the result may be
// ForeignKey, for which no answer is sent.
SchemeReceived receive(SchemeRequest request, bool webviewExists) {
    UrlCache urls(4);
    return receiveIpcRequest(std::move(request), kPage, webviewExists, urls,
                             [](std::string_view key) { return key == "0123456789abcdefghij"; });
}

std::string bodyOf(const SchemeResponse& r) {
    return std::string(r.body.begin(), r.body.end());
}

// Names are compared exactly, case included, and a missing header gives a marker text so that a
// failed comparison shows a readable value.
std::string headerOf(const SchemeResponse& r, const std::string& name) {
    for (const auto& [n, v] : r.headers) {
        if (n == name) {
            return v;
        }
    }
    return "<absent>";
}

TEST(SchemeCarrier, DecodesAWellFormedRequest) {
    auto request = decode(post(goodHeaders(), R"( {"a": [1, 2]} )"));
    ASSERT_TRUE(request) << request.error().description;
    EXPECT_EQ(request->command, "plugin:app|version");
    EXPECT_EQ(request->callback, 12u);
    EXPECT_EQ(request->error, 13u);
    EXPECT_EQ(request->origin.href(), "https://dovrel.com/");
    EXPECT_EQ(request->invokeKey, "0123456789abcdefghij");
    EXPECT_EQ(request->page, kPage);
    EXPECT_EQ(std::get<nlohmann::json>(request->body), (nlohmann::json{{"a", {1, 2}}}));
    EXPECT_EQ(request->headers.size(), 5u);
}

TEST(SchemeCarrier, ReadsBodiesByMediaType) {
    struct Case {
        std::optional<std::string> contentType;
        std::string body;
        // The alternative held says what to expect. Error texts are spelt as std::string below
        // because a bare literal would convert equally well to JSON and to a string.
        std::variant<nlohmann::json, Bytes, std::string> expected; // string: the error
    };
    // An empty JSON body counts as an empty object, and the media type ignores case. No content
    // type means raw bytes. A charset parameter makes the JSON type unsupported, and a malformed
    // type is a different error from a well-formed but unsupported one.
    const Case cases[] = {
        {"application/json", "", nlohmann::json::object()},
        {"application/json", "  null ", nlohmann::json(nullptr)},
        {"Application/JSON", "[1]", nlohmann::json::array({1})},
        {std::nullopt, "raw", Bytes{'r', 'a', 'w'}},
        {"application/octet-stream", "\x01\x02", Bytes{1, 2}},
        {"text/pl\xC3\xA4in", "raw", Bytes{'r', 'a', 'w'}}, // unreadable header: raw bytes
        {"application/json; charset=utf-8", "{}",
         std::string("content type application/json; charset=utf-8 is not implemented")},
        {"text/plain", "x", std::string("content type text/plain is not implemented")},
        {"*/*", "x", std::string("content type */* is not implemented")},
        {"not a media type", "x", std::string("unknown content type")},
        {"application/", "x", std::string("unknown content type")},
    };
    for (const Case& c : cases) {
        auto headers = with(goodHeaders(), "Content-Type", c.contentType);
        auto request = decode(post(headers, c.body));
        const std::string where = c.contentType.value_or("<none>");
        if (const auto* error = std::get_if<std::string>(&c.expected)) {
            ASSERT_FALSE(request) << where;
            EXPECT_EQ(request.error().description, *error);
        } else if (const auto* json = std::get_if<nlohmann::json>(&c.expected)) {
            ASSERT_TRUE(request) << where << ": " << request.error().description;
            EXPECT_EQ(std::get<nlohmann::json>(request->body), *json) << where;
        } else {
            ASSERT_TRUE(request) << where << ": " << request.error().description;
            EXPECT_EQ(std::get<Bytes>(request->body), std::get<Bytes>(c.expected)) << where;
        }
    }
}

TEST(SchemeCarrier, RefusesFaultyHeadersWithTheirMessages) {
    struct Case {
        std::string header;
        std::optional<std::string> value;
        std::string message;
    };
    // Ids must fit 32 bits: 4294967296 is one too many. A sign alone, two signs, a minus, a
    // trailing space, an empty value and hex are refused too. Control characters and non-ASCII
    // bytes make a value unreadable as text, which is reported differently from a missing header.
    const Case cases[] = {
        {"Shell-Invoke-Key", std::nullopt, "missing Shell-Invoke-Key header"},
        {"Shell-Invoke-Key", "k\xC3\xA9y", "Shell-Invoke-Key header value must be a string"},
        {"Origin", std::nullopt, "missing Origin header"},
        {"Origin", "https://d\xC3\xA9.com", "Origin header value must be a string"},
        {"Origin", "null", "Origin header is not a valid URL"},
        {"Origin", "/relative", "Origin header is not a valid URL"},
        {"Shell-Callback", std::nullopt, "missing Shell-Callback header"},
        {"Shell-Callback", "1\x01", "Shell-Callback header value must be a string"},
        {"Shell-Callback", "-12", "Shell-Callback header value must be a numeric string"},
        {"Shell-Callback", "12 ", "Shell-Callback header value must be a numeric string"},
        {"Shell-Callback", "4294967296", "Shell-Callback header value must be a numeric string"},
        {"Shell-Callback", "", "Shell-Callback header value must be a numeric string"},
        {"Shell-Callback", "+", "Shell-Callback header value must be a numeric string"},
        {"Shell-Callback", "++1", "Shell-Callback header value must be a numeric string"},
        {"Shell-Error", std::nullopt, "missing Shell-Error header"},
        {"Shell-Error", "0x10", "Shell-Error header value must be a numeric string"},
    };
    for (const Case& c : cases) {
        auto request = decode(post(with(goodHeaders(), c.header, c.value)));
        ASSERT_FALSE(request) << c.header;
        EXPECT_EQ(request.error().description, c.message) << c.header;
    }
    // "+12" is 12, and the largest id is accepted.
    auto plus = decode(post(with(goodHeaders(), "Shell-Callback", "+12")));
    ASSERT_TRUE(plus);
    EXPECT_EQ(plus->callback, 12u);
    auto max = decode(post(with(goodHeaders(), "Shell-Error", "4294967295")));
    ASSERT_TRUE(max);
    EXPECT_EQ(max->error, 4294967295u);
}

TEST(SchemeCarrier, ReportsOnlyTheFirstFaultInOrder) {
    // Every check fails at once: the content type is reported first, then each in turn.
    HttpHeaders all = {{"Content-Type", "bad"}, {"Shell-Callback", "x"}, {"Shell-Error", "y"}};
    // Content type, callback and error sit at indexes 0 to 2. Later headers are appended, so these
    // indexes stay valid while one fault after another is repaired: type, key, origin, callback,
    // error, then body.
    auto first = decode(post(all, "{"));
    EXPECT_EQ(first.error().description, "unknown content type");
    all[0].second = "text/html"; // unsupported types wait for the body step
    EXPECT_EQ(decode(post(all, "{")).error().description, "missing Shell-Invoke-Key header");
    all.emplace_back("Shell-Invoke-Key", "k");
    EXPECT_EQ(decode(post(all, "{")).error().description, "missing Origin header");
    all.emplace_back("Origin", "https://dovrel.com");
    EXPECT_EQ(decode(post(all, "{")).error().description,
              "Shell-Callback header value must be a numeric string");
    all[1].second = "1";
    EXPECT_EQ(decode(post(all, "{")).error().description,
              "Shell-Error header value must be a numeric string");
    all[2].second = "2";
    // The body is broken JSON too, but the unsupported type is what gets reported.
    EXPECT_EQ(decode(post(all, "{")).error().description,
              "content type text/html is not implemented");
}

TEST(SchemeCarrier, ReportsJsonErrorsWithLineAndColumn) {
    // The faulty word tru stands on the second line. The rest of the message is left open, so the
    // checks look just for the line number and the word column.
    auto bad = decode(post(goodHeaders(), "{\n  \"a\": tru }"));
    ASSERT_FALSE(bad);
    EXPECT_NE(bad.error().description.find("line 2"), std::string::npos) << bad.error().description;
    EXPECT_NE(bad.error().description.find("column"), std::string::npos);
    auto trailing = decode(post(goodHeaders(), "{} {}"));
    EXPECT_FALSE(trailing);
    // Inside the quotes are bytes that cannot occur in UTF-8, so the text is refused although its
    // JSON structure is complete.
    auto invalidUtf8 = decode(post(goodHeaders(), "\"\xFF\xFE\""));
    EXPECT_FALSE(invalidUtf8);
    // A large body decodes whole.
    std::string big = "[";
    for (int i = 0; i < 500000; ++i) {
        big += (i ? ",\"" : "\"") + std::to_string(i) + "\"";
    }
    big += "]";
    auto huge = decode(post(goodHeaders(), big));
    ASSERT_TRUE(huge);
    EXPECT_EQ(std::get<nlohmann::json>(huge->body).size(), 500000u);
    // 100000 open brackets have to end in an error from the depth limit; recursion that deep could
    // otherwise exhaust the stack.
    auto deep = decode(post(goodHeaders(), std::string(100000, '[')));
    ASSERT_FALSE(deep);
    EXPECT_NE(deep.error().description.find("recursion limit exceeded"), std::string::npos);
}

TEST(SchemeCarrier, DecodesTheCommandFromThePath) {
    // Encoded and plain separators are both accepted, and the query and fragment are left out. The
    // two bytes that are not UTF-8 turn into one U+FFFD apiece, and an empty path decodes to an
    // empty command rather than an error.
    const std::pair<const char*, const char*> cases[] = {
        {"ipc://localhost/plugin%3Aevent%7Clisten", "plugin:event|listen"},
        {"ipc://localhost/plugin:app|name", "plugin:app|name"},
        {"ipc://localhost/greet?x=1#f", "greet"},
        {"ipc://localhost/%FF%FEx", "\xEF\xBF\xBD\xEF\xBF\xBDx"},
        {"ipc://localhost/", ""},
    };
    for (const auto& [url, command] : cases) {
        auto request = decode(post(goodHeaders(), "{}", url));
        ASSERT_TRUE(request) << url;
        EXPECT_EQ(request->command, command) << url;
    }
}

TEST(SchemeCarrier, AnswersMethodsAndMissingWebViews) {
    // Sent with no headers and for a web view that is gone, yet answered with 200: a preflight
    // needs neither.
    auto options = std::get<SchemeResponse>(
        receive(SchemeRequest{"OPTIONS", "ipc://localhost/x", {}, {}}, false));
    EXPECT_EQ(options.status, 200);
    EXPECT_TRUE(options.body.empty());
    EXPECT_EQ(headerOf(options, "Access-Control-Allow-Headers"), "*");
    EXPECT_EQ(headerOf(options, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(headerOf(options, "Access-Control-Expose-Headers"), "Shell-Response");

    // Methods are case-sensitive, so lowercase post is refused like the others.
    for (const char* method : {"GET", "PUT", "DELETE", "post"}) {
        auto refused = std::get<SchemeResponse>(
            receive(SchemeRequest{method, "ipc://localhost/x", {}, {}}, true));
        EXPECT_EQ(refused.status, 405) << method;
        EXPECT_EQ(bodyOf(refused), "only POST and OPTIONS are allowed");
        EXPECT_EQ(headerOf(refused, "Content-Type"), "text/plain");
        EXPECT_EQ(headerOf(refused, "Access-Control-Allow-Origin"), "*");
    }
    // The request itself is well formed; the missing web view alone causes the 500.
    auto gone = std::get<SchemeResponse>(receive(post(goodHeaders()), false));
    EXPECT_EQ(gone.status, 500);
    EXPECT_EQ(bodyOf(gone), "failed to acquire webview reference");
    auto faulty =
        std::get<SchemeResponse>(receive(post(with(goodHeaders(), "Origin", std::nullopt)), true));
    EXPECT_EQ(faulty.status, 500);
    EXPECT_EQ(bodyOf(faulty), "missing Origin header");
    EXPECT_EQ(headerOf(faulty, "Access-Control-Expose-Headers"), "Shell-Response");
}

TEST(SchemeCarrier, AnotherLaunchsKeyEndsUnansweredBeforeItsBodyIsRead) {
    const HttpHeaders foreign = with(goodHeaders(), "Shell-Invoke-Key", "another launch's key");
    // Whatever the body holds, even text that is not JSON: nothing of it is parsed.
    for (const char* body : {"{}", "{not json", ""}) {
        // Broken JSON gives the same result as good JSON, which shows that the key is checked
        // before the body is parsed.
        EXPECT_TRUE(std::holds_alternative<ForeignKey>(receive(post(foreign, body), true))) << body;
    }
    // The checks before the key keep their answers.
    const std::pair<HttpHeaders, std::string> earlier[] = {
        {with(foreign, "Content-Type", "no/ type"), "unknown content type"},
        {with(foreign, "Origin", std::nullopt), "missing Origin header"},
        {with(foreign, "Shell-Callback", "x"),
         "Shell-Callback header value must be a numeric string"},
    };
    // The key is foreign in these cases too, but the content type, origin and callback checks come
    // before it and still produce a response.
    for (const auto& [headers, message] : earlier) {
        const SchemeReceived received = receive(post(headers), true);
        const auto* answer = std::get_if<SchemeResponse>(&received);
        ASSERT_NE(answer, nullptr) << message;
        EXPECT_EQ(bodyOf(*answer), message);
    }
    // With this launch's key the body is read as before.
    const SchemeReceived parsed = receive(post(goodHeaders(), "{not json"), true);
    const auto* bad = std::get_if<SchemeResponse>(&parsed);
    ASSERT_NE(bad, nullptr);
    EXPECT_EQ(bad->status, 500);
}

TEST(SchemeCarrier, WritesAnswersWithStatus200) {
    auto ok = schemeAnswer(BridgeResponse::ok("0.1.0"));
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(bodyOf(ok), "\"0.1.0\"");
    EXPECT_EQ(headerOf(ok, "Shell-Response"), "ok");
    EXPECT_EQ(headerOf(ok, "Content-Type"), "application/json");
    auto raw = schemeAnswer(BridgeResponse::okRaw({0, 255}));
    EXPECT_EQ(raw.body, (Bytes{0, 255}));
    EXPECT_EQ(headerOf(raw, "Content-Type"), "application/octet-stream");
    auto error = schemeAnswer(BridgeResponse::fail("plugin tray not found"));
    // A failed command still has status 200; the page tells it from a success by the
    // Shell-Response header, and the message travels as a JSON string.
    EXPECT_EQ(error.status, 200);
    EXPECT_EQ(headerOf(error, "Shell-Response"), "error");
    EXPECT_EQ(bodyOf(error), "\"plugin tray not found\"");
    EXPECT_EQ(headerOf(error, "Access-Control-Allow-Origin"), "*");
}

TEST(ShellScheme, NormalisesAssetPaths) {
    // The leading slash, query, fragment and a trailing slash are dropped and %20 is decoded, so
    // /a%20b/ gives a b. If nothing is left, the path is index.html.
    const std::pair<const char*, const char*> cases[] = {
        {"shell://localhost", "index.html"},
        {"shell://localhost/", "index.html"},
        {"shell://localhost/app/page.html?x#y", "app/page.html"},
        {"shell://localhost/a%20b/", "a b"},
    };
    for (const auto& [url, path] : cases) {
        EXPECT_EQ(normalizedAssetPath(url), path) << url;
    }
    auto answer = assetNotFoundAnswer("index.html", "https://dovrel.com");
    EXPECT_EQ(answer.status, 500);
    EXPECT_EQ(bodyOf(answer), "asset not found: index.html");
    // Command answers allow any origin, whereas this one names the origin passed in.
    EXPECT_EQ(headerOf(answer, "Access-Control-Allow-Origin"), "https://dovrel.com");
}

} // namespace
} // namespace dovrel
