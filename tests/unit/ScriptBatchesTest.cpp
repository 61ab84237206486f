// The first page script of a turn of the loop goes at once; the ones after it reach each web
// view as one evaluation, in order; one that may throw is kept apart in a try block.
#include "app/ScriptBatches.h"

#include "platform/headless/HeadlessEventLoop.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

class RecordingView final : public NativeWebView {
public:
    explicit RecordingView(std::string label) : label_(std::move(label)) {}
    const std::string& label() const override { return label_; }
    std::string url() const override { return {}; }
    void loadUrl(const std::string&) override {}
    void evaluateScript(const std::string& script) override { evaluated.push_back(script); }
    std::vector<std::string> evaluated;

private:
    std::string label_;
};

class ScriptBatchesTest : public ::testing::Test {
protected:
    RecordingView main{"main"};
    RecordingView side{"side"};
    std::uint64_t mainGeneration = 1;
    HeadlessEventLoop loop;
    ScriptBatches batches{loop, [this](const std::string& label, std::uint64_t generation) {
                              if (label == "main" && generation == mainGeneration) {
                                  return static_cast<NativeWebView*>(&main);
                              }
                              return label == "side" ? static_cast<NativeWebView*>(&side) : nullptr;
                          }};
};

TEST_F(ScriptBatchesTest, TheFirstGoesAtOnceTheRestAsOneEvaluationPerWebView) {
    batches.add("main", 1, "first()", ScriptErrors::Contained);
    EXPECT_EQ(main.evaluated, std::vector<std::string>{"first()"});
    batches.add("main", 1, "a()", ScriptErrors::Propagate);
    batches.add("side", 1, "lone()", ScriptErrors::Contained);
    batches.add("main", 1, "b() // note", ScriptErrors::Contained);
    batches.add("main", 1, "c()", ScriptErrors::Contained);
    EXPECT_EQ(main.evaluated.size(), 1u) << "the rest waits until the loop is free";
    loop.runPending();
    ASSERT_EQ(main.evaluated.size(), 2u);
    // One that may throw is kept apart; contained ones run back to back.
    EXPECT_EQ(main.evaluated[1], "try {\na()\n} catch (e) { setTimeout(() => { throw e }) }\n"
                                 "b() // note\n;\nc()\n;\n");
    EXPECT_EQ(side.evaluated, std::vector<std::string>{"lone()"});

    // A new turn: the first goes at once again.
    batches.add("main", 1, "d()", ScriptErrors::Contained);
    EXPECT_EQ(main.evaluated.back(), "d()");
    loop.runPending();
    EXPECT_EQ(main.evaluated.size(), 3u);
}

TEST_F(ScriptBatchesTest, AWebViewGoneOrCreatedAgainGetsNothingOfTheOldOne) {
    batches.add("side", 1, "opens the turn", ScriptErrors::Contained);
    batches.add("main", 1, "old()", ScriptErrors::Contained);
    batches.add("gone", 1, "lost()", ScriptErrors::Contained);
    mainGeneration = 2; // the web view was created again under the same label
    batches.add("main", 2, "new()", ScriptErrors::Contained);
    loop.runPending();
    EXPECT_EQ(main.evaluated, std::vector<std::string>{"new()"});
}

TEST_F(ScriptBatchesTest, ALargeBatchGoesAtOnce) {
    const std::string big(600 * 1024, ' ');
    batches.add("side", 1, "opens the turn", ScriptErrors::Contained);
    batches.add("main", 1, big + "1", ScriptErrors::Contained);
    EXPECT_TRUE(main.evaluated.empty());
    batches.add("main", 1, big + "2", ScriptErrors::Contained);
    ASSERT_EQ(main.evaluated.size(), 1u) << "over 1 MiB waits for nothing";
    batches.add("main", 1, "after()", ScriptErrors::Contained);
    loop.runPending();
    ASSERT_EQ(main.evaluated.size(), 2u);
    EXPECT_EQ(main.evaluated[1], "after()");
}

} // namespace
} // namespace dovrel
