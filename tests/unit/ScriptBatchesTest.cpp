// The first page script of a turn of the loop goes at once; the ones after it reach each page as
// one evaluation, in order, each run by the batch's loop as if alone.
#include "bridge/ScriptBatches.h"

#include "platform/headless/HeadlessEventLoop.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

// Drives ScriptBatches with two recording web views and a headless loop, and checks which text
// reaches which view and when. A script goes in with a page address, the fixture's lookup turns
// that address into a view or null, and the view appends what it is told to evaluate to a list.
// Work that was put off runs in runPending, so a check made before that call sees just what went
// out at once.
class RecordingView final : public NativeWebView {
public:
    explicit RecordingView(std::string label) : label_(std::move(label)) {}
    const std::string& label() const override { return label_; }
    std::string url() const override { return {}; }
    DocumentNumber document() const override { return 1; }
    void loadUrl(const std::string&) override {}
    void evaluateScript(const std::string& script) override { evaluated.push_back(script); }
    PhysicalPosition position() const override { return {}; }
    PhysicalSize size() const override { return {}; }
    std::vector<std::string> evaluated;

private:
    std::string label_;
};

class ScriptBatchesTest : public ::testing::Test {
protected:
    RecordingView main{"main"};
    RecordingView side{"side"};
    // Not const, unlike sidePage: a test raises its document number to stand for a new document in
    // the same web view.
    PageAddress mainPage{"main", 1, 1};
    const PageAddress sidePage{"side", 2, 1};
    HeadlessEventLoop loop;
    // Declared last, so it is built after the loop, views and addresses it uses and destroyed
    // before them. The lookup compares whole addresses, so an address with an outdated document
    // number finds no view.
    ScriptBatches batches{loop, [this](const PageAddress& page) -> NativeWebView* {
                              if (page == mainPage) {
                                  return &main;
                              }
                              return page == sidePage ? &side : nullptr;
                          }};
};

TEST_F(ScriptBatchesTest, TheFirstGoesAtOnceTheRestAsOneEvaluationPerPage) {
    batches.add(mainPage, "first()");
    EXPECT_EQ(main.evaluated, std::vector<std::string>{"first()"});
    batches.add(mainPage, "a()");
    batches.add(sidePage, "lone()");
    // The trailing // would swallow a closing brace put on the same line, so the batch has to end
    // each script with a line break.
    batches.add(mainPage, "b() // note");
    EXPECT_EQ(main.evaluated.size(), 1u) << "the rest waits until the loop is free";
    loop.runPending();
    ASSERT_EQ(main.evaluated.size(), 2u);
    EXPECT_EQ(main.evaluated[1], ScriptBatches::batchScript(
                                     {{"a()", std::nullopt}, {"b() // note", std::nullopt}}, 0));
    // It waited like the others, but a page's single script is sent as written, without the loop
    // around it.
    EXPECT_EQ(side.evaluated, std::vector<std::string>{"lone()"});

    // A new turn: the first goes at once again.
    batches.add(mainPage, "d()");
    EXPECT_EQ(main.evaluated.back(), "d()");
    loop.runPending();
    EXPECT_EQ(main.evaluated.size(), 3u);
}

TEST(ScriptBatchScript, RunsCallbacksAsDataAndScriptsAsFunctionsInOneLoop) {
    // A callback takes two array entries, its id and then its value, and a script takes one, a
    // function. Here the entries are 7, the object, the function, 8 and "x": at i = 0 the loop
    // reads 7 and ++i fetches the object, i = 2 runs the function, and i = 3 reads 8 with "x".
    EXPECT_EQ(
        ScriptBatches::batchScript(
            {{"{ message: 1, index: 0 }", 7}, {"a() // note", std::nullopt}, {"\"x\"", 8}}, 0),
        "(function (items) { const internals = window.__SHELL_INTERNALS__; "
        "const rethrow = (e) => setTimeout(() => { throw e }); "
        "for (let i = 0; i < items.length; i++) { const item = items[i]; "
        "if (typeof item === 'function') { try { item() } catch (e) { rethrow(e) } } "
        "else { const value = items[++i]; try { internals.runCallback(item, value) } "
        "catch (e) { rethrow(e) } } } })([\n"
        "7, { message: 1, index: 0 },\n"
        "() => {\na() // note\n},\n"
        "8, \"x\",\n"
        "])");
}

TEST_F(ScriptBatchesTest, ALoneCallbackCallIsItsOwnScript) {
    batches.addCallback(mainPage, {5, "null"});
    EXPECT_EQ(main.evaluated,
              std::vector<std::string>{"window.__SHELL_INTERNALS__.runCallback(5, null)"});
}

TEST_F(ScriptBatchesTest, APageThatHasGoneGetsNothingAndItsSuccessorNothingOfIts) {
    // Uses up the turn's immediate send on the other page, so that the scripts for the main page
    // have to wait.
    batches.add(sidePage, "opens the turn");
    batches.add(mainPage, "old()");
    batches.add({"gone", 3, 1}, "lost()");
    ++mainPage.document; // another document committed in the web view
    batches.add(mainPage, "new()");
    loop.runPending();
    EXPECT_EQ(main.evaluated, std::vector<std::string>{"new()"});
}

TEST_F(ScriptBatchesTest, ALargeBatchGoesAtOnce) {
    // One script of 600 KiB stays under 1 MiB and waits; the second brings the total to 1228802
    // bytes, above 1048576, and sends both.
    const std::string big(600 * 1024, ' ');
    batches.add(sidePage, "opens the turn");
    batches.add(mainPage, big + "1");
    EXPECT_TRUE(main.evaluated.empty());
    batches.add(mainPage, big + "2");
    ASSERT_EQ(main.evaluated.size(), 1u) << "over 1 MiB waits for nothing";
    batches.add(mainPage, "after()");
    loop.runPending();
    ASSERT_EQ(main.evaluated.size(), 2u);
    EXPECT_EQ(main.evaluated[1], "after()");
}

} // namespace
} // namespace dovrel
