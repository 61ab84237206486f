// The page-input JSON reader: every failure is a value with its position, never an exception.
#include "base/JsonReader.h"

#include <gtest/gtest.h>

namespace dovrel::json {
namespace {

using Json = nlohmann::json;

TEST(JsonReader, RefusesWhatTheParserCannotHoldWithLineAndColumn) {
    // Columns count from 1 and point at the last character read. In "[1e999]" that is the final 9
    // of the number, column 6. A line break starts the count again, so " 1E+309" on the third line
    // ends at column 7.
    const std::pair<std::string, std::string> cases[] = {
        {"[1e999]", "parse error at line 1, column 6: number overflow parsing '1e999'"},
        {"-1e400", "parse error at line 1, column 6: number overflow parsing '-1e400'"},
        {"{\n \"a\": [2,\n 1E+309]}",
         "parse error at line 3, column 7: number overflow parsing '1E+309'"},
        {"{\"a\": tru}", "parse error at line 1, column 10: syntax error while parsing value - "
                         "invalid literal; last read: '\"a\": tru}'"},
        {"\"\xFF\"", "parse error at line 1, column 2: syntax error while parsing value - invalid "
                     "string: ill-formed UTF-8 byte; last read: '\"\xFF'"},
        {"{} {}", "parse error at line 1, column 4: syntax error while parsing value - "
                  "unexpected '{'; expected end of input"},
        {"", "parse error at line 1, column 1: syntax error while parsing value - unexpected "
             "end of input; expected '[', '{', or a literal"},
    };
    for (const auto& [text, message] : cases) {
        auto result = read(text);
        ASSERT_FALSE(result) << text;
        EXPECT_EQ(result.error().description, message) << text;
    }
    // Tiny numbers underflow to zero and big integers become doubles: both are values.
    EXPECT_EQ(read("[1e-400, 100000000000000000000]").value(), Json::parse("[0.0, 1e20]"));
}

TEST(JsonReader, NestsAtMost128Levels) {
    // Opens all levels and then closes them: two levels of arrays are "[[]]".
    auto nested = [](std::size_t levels, char open, char close) {
        return std::string(levels, open) + std::string(levels, close);
    };
    // 128 levels are the most allowed. With one more, the error's column is that of the 129th
    // bracket, the first one too many.
    EXPECT_TRUE(read(nested(128, '[', ']')));
    auto arrays = read(nested(129, '[', ']'));
    ASSERT_FALSE(arrays);
    EXPECT_EQ(arrays.error().description,
              "parse error at line 1, column 129: recursion limit exceeded");
    // Objects count as levels too, brackets inside strings do not.
    std::string objects;
    for (int i = 0; i < 129; ++i) {
        // Each round adds 6 bytes, so the 129th brace stands at column 128 * 6 + 1 = 769. If the
        // two brackets in the name counted as levels, the limit would be hit in the 43rd object
        // already.
        objects += "{\"[[\":";
    }
    auto deepObjects = read(objects + "1" + std::string(129, '}'));
    ASSERT_FALSE(deepObjects);
    EXPECT_EQ(deepObjects.error().description, "parse error at line 1, column " +
                                                   std::to_string(128 * 6 + 1) +
                                                   ": recursion limit exceeded");
    // Far too deep and unterminated: refused at the same place, without reading on.
    EXPECT_EQ(read(std::string(1'000'000, '[')).error().description,
              "parse error at line 1, column 129: recursion limit exceeded");
}

TEST(JsonReader, RepeatedOuterMembersAreRefusedOnlyWhenAsked) {
    // A name is repeated both in the outer object and in an inner one, so the two modes can be
    // told apart.
    const std::string text = R"({"cmd": 1, "inner": {"x": 1, "x": 2}, "cmd": 2})";
    auto lenient = read(text);
    ASSERT_TRUE(lenient);
    // By default the last value wins at both levels, as in the library's own parser.
    EXPECT_EQ(*lenient, Json::parse(R"({"cmd": 2, "inner": {"x": 2}})"));
    auto strict = read(text, {.rejectDuplicateMembers = true});
    ASSERT_FALSE(strict);
    EXPECT_EQ(strict.error().description, "duplicate field `cmd`");
    // Strict mode looks at the members of the outermost object only, so a repeat further in still
    // reads as its last value.
    EXPECT_EQ(read(R"({"a": {"x": 1, "x": 2}})", {.rejectDuplicateMembers = true}).value(),
              Json::parse(R"({"a": {"x": 2}})"));
}

TEST(JsonReader, ListsRepeatedMembersOfNestedObjectsWithTheirObjectsPointer) {
    // The repeats are reported beside the value instead of failing the read, which leaves it to
    // the caller what to do about them.
    auto document = readDocument(
        R"({"options": {"title": "a", "title": "b", "x": {"y": 1, "y": 2}},
            "list": [0, {"k": 1, "k": 2}], "a/b~c": {"z": 0, "z": 1}})");
    ASSERT_TRUE(document) << document.error().description;
    EXPECT_EQ(document->value["options"]["title"], "b"); // the last one is kept
    // An object is named by its JSON Pointer: array elements by index from 0, and within a name
    // "~" is written "~0" and "/" is written "~1", so "a/b~c" becomes "/a~1b~0c".
    EXPECT_EQ(
        document->duplicates,
        (std::vector<DuplicateMember>{
            {"/options", "title"}, {"/options/x", "y"}, {"/list/1", "k"}, {"/a~1b~0c", "z"}}));
    // A hostile page repeating a member without end gets the first few listed.
    std::string many = R"({"o": {)";
    // With the last member after the loop this makes 1001 members of one name, so 1000 repeats,
    // and the list has to stop at its limit.
    for (int i = 0; i < 1000; ++i) {
        many += R"("m": 1,)";
    }
    many += R"("m": 2}})";
    EXPECT_EQ(readDocument(many).value().duplicates.size(), kMaxDuplicatesListed);
}

TEST(JsonReader, BuildsTheSameDocumentAsTheLibrary) {
    const std::string text =
        R"( {"a": [1, -2, 3.5, "\u00e9", true, false, null, {}, []], "b": {"c": [[{"d": 18446744073709551615}]]}} )";
    EXPECT_EQ(read(text).value(), Json::parse(text));
}

} // namespace
} // namespace dovrel::json
