// Decoding the notification options and action types a page sends.
#include "commands/notification/NotificationOptions.h"

#include <gtest/gtest.h>

namespace dovrel {
namespace {

using nlohmann::json;

// Runs the decoder with a generator that returns 77, so a record that names no id gets a known one
// and can be compared exactly. The tests feed it page values in object or array form and check the
// decoded record, its encoded echo or the exact error text. Action types have their own decoder,
// which takes no generator.
Result<NotificationOptions> decode(const json& value) {
    return decodeNotificationOptions(value, [] { return 77; });
}

TEST(NotificationOptions, ObjectFormDefaultsNullsAndUnknownKeys) {
    // With nlohmann::json, a braced list whose elements are all pairs starting with a string
    // becomes an object; any other list becomes an array. The nested braces in these tests rely on
    // that rule.
    auto plain = decode({{"title", "Hi"}, {"unknown", 1}, {"body", nullptr}, {"sound", "bell"}});
    ASSERT_TRUE(plain) << plain.error().description;
    EXPECT_EQ(plain->id, 77); // drawn when absent
    EXPECT_EQ(plain->title, "Hi");
    EXPECT_EQ(plain->body, std::nullopt); // null is absent for strings
    EXPECT_EQ(plain->sound, "bell");
    EXPECT_FALSE(plain->silent);
    // The default is an empty object, which does not compare equal to a null value.
    EXPECT_EQ(plain->extra, json::object());

    // Echoed with all twenty keys, absent values null, the id actually used.
    const json echoed = encodeNotificationOptions(*plain);
    EXPECT_EQ(echoed.size(), 20u);
    EXPECT_EQ(echoed["id"], 77);
    EXPECT_TRUE(echoed["body"].is_null());
    EXPECT_EQ(echoed["inboxLines"], json::array());
    // nlohmann::json keeps object keys sorted, so the dump starts with actionTypeId, attachments
    // and autoCancel whatever order the encoder wrote them in.
    EXPECT_TRUE(echoed.dump().starts_with(R"({"actionTypeId":null,"attachments":[],"autoCancel")"));
    // What is echoed decodes to the same record.
    EXPECT_EQ(encodeNotificationOptions(decode(echoed).value()), echoed);
}

// The error text is compared whole, so a change in wording, or in the quotes or backticks around a
// value, fails here.
TEST(NotificationOptions, RefusalsNameWhatIsWrong) {
    // Null is refused for an id, a boolean and a list, although a string such as body takes it as
    // absent. The numbers sit one past their range: 2147483648 for i32 and 256 for u8. The date
    // 2026-02-30 has the right form but is no calendar day, while 2026-01-30T10:00:00 is a real
    // day without an offset; both get the same message. A schedule names exactly one variant, so
    // two keys are refused.
    const std::pair<json, std::string> cases[] = {
        {"Hi", "invalid type: string \"Hi\", expected struct NotificationOptions"},
        {{{"id", nullptr}}, "invalid type: null, expected i32"},
        {{{"id", 2147483648}}, "invalid value: integer `2147483648`, expected i32"},
        {{{"silent", nullptr}}, "invalid type: null, expected a boolean"},
        {{{"inboxLines", nullptr}}, "invalid type: null, expected a sequence"},
        {{{"extra", json::array()}}, "invalid type: sequence, expected a map"},
        {{{"title", 5}}, "invalid type: integer `5`, expected a string"},
        {{{"attachments", {{{"id", "a"}}}}}, "missing field `url`"},
        {{{"schedule", {{"every", {{"interval", "Hourly"}, {"count", 1}}}}}},
         "unknown every kind 'Hourly'"},
        {{{"schedule", {{"every", {{"interval", "day"}, {"count", 256}}}}}},
         "invalid value: integer `256`, expected u8"},
        {{{"schedule", {{"daily", json::object()}}}},
         "unknown variant `daily`, expected one of `at`, `interval`, `every`"},
        {{{"schedule", {{"at", {{"date", "2026-02-30T10:00:00Z"}}}}}},
         "invalid value: string \"2026-02-30T10:00:00Z\", expected an ISO 8601 date-time with a "
         "UTC offset, such as 2026-01-31T09:30:00+01:00"},
        {{{"schedule", {{"at", {{"date", "2026-01-30T10:00:00"}}}}}},
         "invalid value: string \"2026-01-30T10:00:00\", expected an ISO 8601 date-time with a "
         "UTC offset, such as 2026-01-31T09:30:00+01:00"},
        {{{"schedule", {{"at", json::object()}, {"every", json::object()}}}},
         "invalid type: map, expected map with a single key"},
        {json::array({1, nullptr, "t"}),
         "invalid length 3, expected struct NotificationOptions with 20 elements"},
    };
    // ASSERT_FALSE leaves the test at the first value that decodes, because there would be no
    // error to read; a wrong message is reported and the loop goes on.
    for (const auto& [value, message] : cases) {
        auto decoded = decode(value);
        ASSERT_FALSE(decoded) << value;
        EXPECT_EQ(decoded.error().description, message) << value;
    }
    // An attachment URL goes through the URL parser (and is never opened).
    auto relative = decode({{"attachments", {{{"id", "a"}, {"url", "pictures/a.png"}}}}});
    // The wording comes from the URL parser, so the test asks just for some description instead of
    // a fixed text.
    ASSERT_FALSE(relative);
    EXPECT_FALSE(relative.error().description.empty());
}

TEST(NotificationOptions, ArrayFormAndScheduleForms) {
    // Fifteen values: the rest (extra, ongoing, autoCancel, silent) take their defaults.
    json values = json::array({5, nullptr, "T", "B", nullptr, nullptr, nullptr, "types", nullptr,
                               true, "bell", json::array({"l"}), nullptr, nullptr, nullptr});
    // Values are matched by position: index 0 is the id, 2 the title, 7 the action type id, 9 the
    // group summary flag and 11 the inbox lines. The id given is 5, so the generator's 77 does not
    // appear.
    auto fromArray = decode(values);
    ASSERT_TRUE(fromArray) << fromArray.error().description;
    EXPECT_EQ(fromArray->id, 5);
    EXPECT_EQ(fromArray->title, "T");
    EXPECT_EQ(fromArray->actionTypeId, "types");
    EXPECT_TRUE(fromArray->groupSummary);
    EXPECT_EQ(fromArray->inboxLines, std::vector<std::string>{"l"});
    // Erasing by index drops the last of the fifteen values. A null in that place was accepted a
    // moment ago, but a missing value is not, so fourteen is too short.
    values.erase(values.size() - 1); // now iconColor is missing: no default
    EXPECT_EQ(decode(values).error().description,
              "invalid length 14, expected struct NotificationOptions with 20 elements");

    // Interval names are matched without regard to case, and the echo uses the one spelling
    // twoWeeks. The flag allowWhileIdle was not sent and comes back as false.
    auto every = decode({{"schedule", {{"every", {{"interval", "TWOWEEKS"}, {"count", 2}}}}}});
    ASSERT_TRUE(every) << every.error().description;
    // The parentheses around the expected value are needed: braces do not shield commas from the
    // preprocessor, which would otherwise split it into several macro arguments.
    EXPECT_EQ(
        encodeNotificationOptions(*every)["schedule"],
        (json{{"every", {{"interval", "twoWeeks"}, {"count", 2}, {"allowWhileIdle", false}}}}));
    // 2028 is a leap year, so February 29 exists. Second 60, a fraction and a negative offset are
    // accepted too, and the date is kept as the text that was sent.
    auto at = decode({{"schedule", {{"at", {{"date", "2028-02-29T23:59:60.5-05:30"}}}}}});
    ASSERT_TRUE(at) << at.error().description;
    EXPECT_EQ(at->schedule->date, "2028-02-29T23:59:60.5-05:30");
    // The outer interval names the schedule variant, the inner one is its member. Fields that were
    // not given stay empty instead of becoming 0, so an unset day can be told from a day of 0.
    auto interval = decode({{"schedule", {{"interval", {{"interval", {{"hour", 9}}}}}}}});
    ASSERT_TRUE(interval) << interval.error().description;
    EXPECT_EQ(interval->schedule->interval.hour, 9);
    EXPECT_EQ(interval->schedule->interval.day, std::nullopt);
}

// A type needs an id but may leave out its actions, which then decode as an empty list. An action
// needs both id and title, and the message for a nested fault names the field alone, without the
// path to it.
TEST(NotificationOptions, ActionTypes) {
    auto types = decodeActionTypes(json::parse(R"([
        {"id": "reply", "actions": [{"id": "a", "title": "A"}, {"id": "b", "title": "B",
                                     "destructive": true}]},
        {"id": "empty"}])"));
    ASSERT_TRUE(types) << types.error().description;
    ASSERT_EQ(types->size(), 2u);
    EXPECT_EQ((*types)[0].actions[1].title, "B");
    EXPECT_TRUE((*types)[0].actions[1].destructive);
    EXPECT_TRUE((*types)[1].actions.empty());
    EXPECT_EQ(decodeActionTypes(json::parse(R"([{"actions": []}])")).error().description,
              "missing field `id`");
    EXPECT_EQ(decodeActionTypes(json::parse(R"([{"id": "x", "actions": [{"id": "a"}]}])"))
                  .error()
                  .description,
              "missing field `title`");
}

} // namespace
} // namespace dovrel
