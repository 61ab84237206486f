// Decoding of the notification options and action types a page sends, with the JSON decoder's
// error texts; the options record also accepts its values as an array in documented order.
#include "commands/notification/NotificationOptions.h"

#include "base/Ascii.h"
#include "base/Entropy.h"
#include "base/JsonDecode.h"
#include "base/Url.h"

#include <array>
#include <random>
#include <span>

namespace dovrel {
namespace {

using json::decodeOptional;
using json::decodeOr;
using json::Decoder;
using json::member;
using json::memberOr;
using json::requiredMember;
using json::Value;

// Gregorian rule: 2024 and 2000 are leap years, but 1900 is not, since a century must also divide
// by 400. Year 0 counts as leap, so 0000-02-29 passes the day check below.
bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM), with every field in its range.
bool isDateTimeWithOffset(std::string_view text) {
    // The cursor both lambdas share. Each moves it past what it has matched and leaves it in place
    // on failure, so the checks must run in the order of the text.
    std::size_t at = 0;
    auto digits = [&](std::size_t count, int& out) {
        // Tested before any indexing, so a text that ends early is refused instead of being read
        // past its end.
        if (at + count > text.size()) {
            return false;
        }
        // The caller's variable is cleared first, then built up digit by digit: "31" gives 3, then
        // 3 * 10 + 1. After a failure it may hold a partial number, which is why callers stop at
        // the first false.
        out = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text[at + i];
            if (c < '0' || c > '9') {
                return false;
            }
            out = out * 10 + (c - '0');
        }
        at += count;
        return true;
    };
    // Takes at most one character, which may be any of those in `options`: "Tt" accepts either
    // letter, not both. At the end of the text it answers false.
    auto literal = [&](std::string_view options) {
        if (at < text.size() && options.find(text[at]) != std::string_view::npos) {
            ++at;
            return true;
        }
        return false;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Short-circuiting keeps the steps in sequence: each starts where the one before stopped, and
    // the first mismatch ends the check. After "2026-01-31T09:30:00" the cursor stands at 19,
    // ready for a fraction or an offset.
    if (!digits(4, year) || !literal("-") || !digits(2, month) || !literal("-") ||
        !digits(2, day) || !literal("Tt") || !digits(2, hour) || !literal(":") ||
        !digits(2, minute) || !literal(":") || !digits(2, second)) {
        return false;
    }
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes kDays. February gets its extra day here, so
    // 2024-02-29 passes and 2023-02-29 does not. Second 60 is let through for leap seconds, at any
    // hour and minute; hour 24 is refused.
    if (month < 1 || month > 12 || day < 1 ||
        day > kDays[month - 1] + (month == 2 && isLeap(year) ? 1 : 0) || hour > 23 || minute > 59 ||
        second > 60) {
        return false;
    }
    // The fraction may be left out, but a dot needs at least one digit after it: "00.5Z" passes
    // and "00.Z" fails. The number of digits has no limit.
    if (literal(".")) {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        if (at == start) {
            return false;
        }
    }
    // Nothing may follow the Z.
    if (literal("Zz")) {
        return at == text.size();
    }
    int offsetHours = 0, offsetMinutes = 0;
    // Without a Z a signed offset is required, so a local time such as "2026-01-31T09:30:00" fails
    // here. The last test refuses trailing characters, as in "+01:00x".
    return literal("+-") && digits(2, offsetHours) && literal(":") && digits(2, offsetMinutes) &&
           offsetHours < 24 && offsetMinutes < 60 && at == text.size();
}

Result<CalendarInterval> decodeCalendarInterval(const Value& value) {
    if (!value.is_object()) {
        return std::unexpected(json::invalidType(value, "struct CalendarInterval"));
    }
    CalendarInterval out;
    // Pairs each JSON key with the address of its field in `out`, so one loop fills them all.
    // Fields are read in this order and the first that fails ends the decoding.
    const std::pair<std::string_view, std::optional<std::uint8_t>*> fields[] = {
        {"year", &out.year},       {"month", &out.month}, {"day", &out.day},
        {"weekday", &out.weekday}, {"hour", &out.hour},   {"minute", &out.minute},
        {"second", &out.second}};
    for (const auto& [key, field] : fields) {
        DOVREL_TRY_ASSIGN(*field, json::optionalMember<std::uint8_t>(value, key));
    }
    return out;
}

// The every-kinds, in lower case, and as they are written back.
constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kEveryKinds = {{
    {"year", "year"},
    {"month", "month"},
    {"twoweeks", "twoWeeks"},
    {"week", "week"},
    {"day", "day"},
    {"hour", "hour"},
    {"minute", "minute"},
    {"second", "second"},
}};

// A schedule is an object whose single key names the form and whose value holds that form's
// members, as in {"every": {"interval": "day", "count": 2}}.
Result<Schedule> decodeSchedule(const Value& value) {
    if (!value.is_object()) {
        return std::unexpected(json::invalidType(value, "enum Schedule"));
    }
    // Also keeps begin() below from being dereferenced on an empty object.
    if (value.size() != 1) {
        return fail("invalid type: map, expected map with a single key");
    }
    const std::string& form = value.begin().key();
    const Value& body = value.begin().value();
    // The form is checked before its body, so {"daily": 5} is reported as an unknown variant and
    // not as a body of the wrong type.
    if (form != "at" && form != "interval" && form != "every") {
        return std::unexpected(json::unknownVariant(form, {"at", "interval", "every"}));
    }
    if (!body.is_object()) {
        return std::unexpected(json::invalidType(body, "struct variant"));
    }
    Schedule out;
    // Shared by the three forms, so it is read before they part; a bad value here is reported
    // ahead of any error in the form's own members.
    DOVREL_TRY_ASSIGN(out.allowWhileIdle, memberOr<bool>(body, "allowWhileIdle", false));
    if (form == "at") {
        out.form = Schedule::Form::At;
        // The date stays the text the page sent: it is checked for shape and ranges but not
        // converted, so encodeSchedule writes back the same characters.
        DOVREL_TRY_ASSIGN(out.date, requiredMember<std::string>(body, "date"));
        if (!isDateTimeWithOffset(out.date)) {
            return std::unexpected(json::invalidValue(Value(out.date),
                                                      "an ISO 8601 date-time with a UTC offset, "
                                                      "such as 2026-01-31T09:30:00+01:00"));
        }
        DOVREL_TRY_ASSIGN(out.repeating, memberOr<bool>(body, "repeating", false));
        return out;
    }
    // Both remaining forms require this key but give it different types: an object of calendar
    // fields for "interval", a string naming a unit for "every".
    const Value* interval = member(body, "interval");
    if (interval == nullptr) {
        return std::unexpected(json::missingField("interval"));
    }
    if (form == "interval") {
        out.form = Schedule::Form::Interval;
        DOVREL_TRY_ASSIGN(out.interval, decodeCalendarInterval(*interval));
        return out;
    }
    out.form = Schedule::Form::Every;
    DOVREL_TRY_ASSIGN(const std::string kind, Decoder<std::string>::decode(*interval));
    // Matching ignores ASCII case, while the stored spelling comes from the table: "TWOWEEKS" is
    // looked up as "twoweeks" and kept as "twoWeeks". The error below quotes the page's own
    // spelling.
    const std::string lower = ascii::toLower(kind);
    for (const auto& [name, written] : kEveryKinds) {
        if (lower == name) {
            out.every = written;
        }
    }
    // Works as the "no match" test because `every` starts out empty and no spelling in the table
    // is empty.
    if (out.every.empty()) {
        return fail("unknown every kind '" + kind + "'");
    }
    DOVREL_TRY_ASSIGN(out.count, requiredMember<std::uint8_t>(body, "count"));
    return out;
}

Result<NotificationAttachment> decodeAttachment(const Value& value) {
    if (!value.is_object()) {
        return std::unexpected(json::invalidType(value, "struct NotificationAttachment"));
    }
    NotificationAttachment out;
    DOVREL_TRY_ASSIGN(out.id, requiredMember<std::string>(value, "id"));
    // Kept as the page wrote it. The parse below serves as a check and its result is dropped, so
    // the URL is written back without normalization.
    DOVREL_TRY_ASSIGN(out.url, requiredMember<std::string>(value, "url"));
    // Checked as an absolute URL; the shell never reads what it names.
    DOVREL_TRY(Url::parse(out.url));
    return out;
}

// Flags that are false unless given.
Result<void> decodeFlags(const Value& object,
                         std::span<const std::pair<std::string_view, bool*>> flags) {
    // Stops at the first flag that fails, with the earlier ones already written. Callers then
    // return the error and drop the half-filled record.
    for (const auto& [key, field] : flags) {
        DOVREL_TRY_ASSIGN(*field, memberOr<bool>(object, key, false));
    }
    return {};
}

Result<NotificationAction> decodeAction(const Value& value) {
    if (!value.is_object()) {
        return std::unexpected(json::invalidType(value, "struct NotificationAction"));
    }
    NotificationAction out;
    DOVREL_TRY_ASSIGN(out.id, requiredMember<std::string>(value, "id"));
    DOVREL_TRY_ASSIGN(out.title, requiredMember<std::string>(value, "title"));
    // The pointers refer to `out`, so the table must be used while that record is alive and in
    // place, as it is in the call just below.
    const std::pair<std::string_view, bool*> flags[] = {
        {"requiresAuthentication", &out.requiresAuthentication},
        {"foreground", &out.foreground},
        {"destructive", &out.destructive},
        {"input", &out.input}};
    DOVREL_TRY(decodeFlags(value, flags));
    DOVREL_TRY_ASSIGN(out.inputButtonTitle,
                      json::optionalMember<std::string>(value, "inputButtonTitle"));
    DOVREL_TRY_ASSIGN(out.inputPlaceholder,
                      json::optionalMember<std::string>(value, "inputPlaceholder"));
    return out;
}

Result<NotificationActionType> decodeActionType(const Value& value) {
    if (!value.is_object()) {
        return std::unexpected(json::invalidType(value, "struct NotificationActionType"));
    }
    NotificationActionType out;
    DOVREL_TRY_ASSIGN(out.id, requiredMember<std::string>(value, "id"));
    DOVREL_TRY_ASSIGN(out.actions, memberOr<std::vector<NotificationAction>>(value, "actions", {}));
    DOVREL_TRY_ASSIGN(out.hiddenPreviewsBodyPlaceholder,
                      json::optionalMember<std::string>(value, "hiddenPreviewsBodyPlaceholder"));
    const std::pair<std::string_view, bool*> flags[] = {
        {"customDismissAction", &out.customDismissAction},
        {"allowInCarPlay", &out.allowInCarPlay},
        {"hiddenPreviewsShowTitle", &out.hiddenPreviewsShowTitle},
        {"hiddenPreviewsShowSubtitle", &out.hiddenPreviewsShowSubtitle}};
    DOVREL_TRY(decodeFlags(value, flags));
    return out;
}

// The inverse of decodeSchedule: the same single key around the same members. nlohmann::json turns
// a braced list into an object when each element is a pair starting with a string, so the nesting
// of the braces decides the shape.
Value encodeSchedule(const Schedule& schedule) {
    switch (schedule.form) {
    case Schedule::Form::At:
        return {{"at",
                 {{"date", schedule.date},
                  {"repeating", schedule.repeating},
                  {"allowWhileIdle", schedule.allowWhileIdle}}}};
    case Schedule::Form::Interval: {
        // An unset field becomes null instead of being dropped, so the seven calendar keys are all
        // present in the output.
        auto field = [](const std::optional<std::uint8_t>& v) {
            return v ? Value(*v) : Value();
        };
        const CalendarInterval& c = schedule.interval;
        return {{"interval",
                 {{"interval",
                   {{"year", field(c.year)},
                    {"month", field(c.month)},
                    {"day", field(c.day)},
                    {"weekday", field(c.weekday)},
                    {"hour", field(c.hour)},
                    {"minute", field(c.minute)},
                    {"second", field(c.second)}}},
                  {"allowWhileIdle", schedule.allowWhileIdle}}}};
    }
    case Schedule::Form::Every:
        return {{"every",
                 {{"interval", schedule.every},
                  {"count", schedule.count},
                  {"allowWhileIdle", schedule.allowWhileIdle}}}};
    }
    // Reached only if `form` holds none of the three enumerators; the result is then JSON null.
    return nullptr;
}

} // namespace

// The records that are members of others decode like any other member type.
namespace json {
// Lets the generic member helpers read a Schedule: the `schedule` row below asks for
// decodeOptional<Schedule>, which arrives here.
template <>
struct Decoder<Schedule> {
    static Result<Schedule> decode(const Value& v) { return decodeSchedule(v); }
};
template <>
struct Decoder<NotificationAttachment> {
    static Result<NotificationAttachment> decode(const Value& v) { return decodeAttachment(v); }
};
template <>
struct Decoder<NotificationAction> {
    static Result<NotificationAction> decode(const Value& v) { return decodeAction(v); }
};
template <>
struct Decoder<NotificationActionType> {
    static Result<NotificationActionType> decode(const Value& v) { return decodeActionType(v); }
};
} // namespace json

// Written back as they are read.
static void to_json(Value& out, const Schedule& schedule) {
    out = encodeSchedule(schedule);
}
// nlohmann::json finds to_json by argument-dependent lookup in the namespace of the type. It
// therefore stands in dovrel itself: that lookup does not search the unnamed namespace. The
// `attachments` row relies on it to write its vector.
static void to_json(Value& out, const NotificationAttachment& attachment) {
    out = {{"id", attachment.id}, {"url", attachment.url}};
}

namespace {

using DrawId = std::function<std::int32_t()>;

// One member of the options record: its key, how it is read from its slot (nullptr: absent) and
// how it is written back.
struct OptionRow {
    // Both the member looked up in the object form and the key written by
    // encodeNotificationOptions.
    std::string_view key;
    bool hasDefault; // the array form may leave it out
    // A plain function pointer, so a row's lambda can capture nothing; whatever it needs, `drawId`
    // included, has to come in as an argument. In return the whole table can be constexpr.
    Result<void> (*decode)(const Value* slot, NotificationOptions& out, const DrawId& drawId);
    Value (*encode)(const NotificationOptions& options);
};

// The declared type of the record's member, worked out from the member pointer:
// std::optional<std::string> for channelId, bool for silent.
template <auto Field>
using FieldType = std::remove_cvref_t<decltype(std::declval<NotificationOptions&>().*Field)>;

// A member that absent or null leaves unset.
template <auto Field>
constexpr OptionRow optionalRow(std::string_view key) {
    // `false` means that an array must be long enough to reach this member, even if it holds null
    // there.
    return {key, false,
            [](const Value* slot, NotificationOptions& out, const DrawId&) -> Result<void> {
                using T = typename FieldType<Field>::value_type;
                // T is the type inside the optional, since decodeOptional itself supplies the
                // unset case.
                DOVREL_TRY_ASSIGN(out.*Field, decodeOptional<T>(slot));
                return {};
            },
            [](const NotificationOptions& options) {
                // An unset member is written as null, so its key stays in the output.
                return options.*Field ? Value(*(options.*Field)) : Value();
            }};
}

// A member that keeps the record's default when absent.
template <auto Field>
constexpr OptionRow defaultedRow(std::string_view key) {
    return {key, true,
            [](const Value* slot, NotificationOptions& out, const DrawId&) -> Result<void> {
                // The fallback is read from a fresh record, so the defaults are stated once, in
                // the struct's member initializers, and changing one there changes it here too.
                DOVREL_TRY_ASSIGN(out.*Field,
                                  decodeOr<FieldType<Field>>(slot, NotificationOptions{}.*Field));
                return {};
            },
            [](const NotificationOptions& options) {
                return Value(options.*Field);
            }};
}

// The options in their documented order, which is also the order of the array form.
constexpr auto kOptions = std::to_array<OptionRow>({
    {"id", true,
     [](const Value* slot, NotificationOptions& out, const DrawId& drawId) -> Result<void> {
         // `drawId` is called only when the id is absent. An id that is given goes to the decoder,
         // so an explicit 0 is kept and not replaced by a drawn one.
         DOVREL_TRY_ASSIGN(out.id, slot == nullptr ? Result<std::int32_t>(drawId())
                                                   : Decoder<std::int32_t>::decode(*slot));
         return {};
     },
     [](const NotificationOptions& options) {
         return Value(options.id);
     }},
    optionalRow<&NotificationOptions::channelId>("channelId"),
    optionalRow<&NotificationOptions::title>("title"),
    optionalRow<&NotificationOptions::body>("body"),
    optionalRow<&NotificationOptions::schedule>("schedule"),
    optionalRow<&NotificationOptions::largeBody>("largeBody"),
    optionalRow<&NotificationOptions::summary>("summary"),
    optionalRow<&NotificationOptions::actionTypeId>("actionTypeId"),
    optionalRow<&NotificationOptions::group>("group"),
    defaultedRow<&NotificationOptions::groupSummary>("groupSummary"),
    optionalRow<&NotificationOptions::sound>("sound"),
    defaultedRow<&NotificationOptions::inboxLines>("inboxLines"),
    optionalRow<&NotificationOptions::icon>("icon"),
    optionalRow<&NotificationOptions::largeIcon>("largeIcon"),
    optionalRow<&NotificationOptions::iconColor>("iconColor"),
    defaultedRow<&NotificationOptions::attachments>("attachments"),
    {"extra", true,
     [](const Value* slot, NotificationOptions& out, const DrawId&) -> Result<void> {
         // When absent, the record's initial empty object stays. A given value must itself be an
         // object; it is copied whole, without looking at what it contains.
         if (slot != nullptr) {
             if (!slot->is_object()) {
                 return std::unexpected(json::invalidType(*slot, "a map"));
             }
             out.extra = *slot;
         }
         return {};
     },
     [](const NotificationOptions& options) {
         return options.extra;
     }},
    defaultedRow<&NotificationOptions::ongoing>("ongoing"),
    defaultedRow<&NotificationOptions::autoCancel>("autoCancel"),
    defaultedRow<&NotificationOptions::silent>("silent"),
});

} // namespace

// Reduces both forms to one slot per row of kOptions and lets the row do the decoding. A new
// option needs a field and a row; a row put anywhere but at the end shifts the array positions of
// those after it.
Result<NotificationOptions> decodeNotificationOptions(const nlohmann::json& value,
                                                      const DrawId& drawId) {
    if (!value.is_object() && !value.is_array()) {
        return std::unexpected(json::invalidType(value, "struct NotificationOptions"));
    }
    // The array form may end early, but only where every member left out has a default.
    if (value.is_array()) {
        // Looks at the rows the array does not reach. The last one without a default is iconColor
        // at index 14, so 15 values are enough, while 14 are refused with a message that asks for
        // all 20.
        for (std::size_t i = value.size(); i < kOptions.size(); ++i) {
            if (!kOptions[i].hasDefault) {
                return std::unexpected(json::invalidLength(
                    value.size(), "struct NotificationOptions with " +
                                      std::to_string(kOptions.size()) + " elements"));
            }
        }
    }
    NotificationOptions out;
    for (std::size_t i = 0; i < kOptions.size(); ++i) {
        // Objects are looked up by key, arrays by position. The slot points into `value`, or is
        // nullptr when an array has ended, which the remaining rows take as absent.
        const Value* slot = value.is_object()  ? member(value, kOptions[i].key)
                            : i < value.size() ? &value[i]
                                               : nullptr;
        // Rows run in documented order, so of several bad members the first in that order is
        // reported, whatever their order in the page's object.
        DOVREL_TRY(kOptions[i].decode(slot, out, drawId));
    }
    return out;
}

nlohmann::json encodeNotificationOptions(const NotificationOptions& options) {
    // nlohmann::json keeps object keys sorted, which is the byte order the payload promises.
    Value out = Value::object();
    // Walks the table that decoding uses, so each option is written under the key it is read from,
    // and each row yields a key even when its value is unset.
    for (const OptionRow& row : kOptions) {
        out[std::string(row.key)] = row.encode(options);
    }
    return out;
}

// The elements are read by the Decoder<NotificationActionType> specialization above, and so by
// decodeActionType.
Result<std::vector<NotificationActionType>> decodeActionTypes(const nlohmann::json& value) {
    return Decoder<std::vector<NotificationActionType>>::decode(value);
}

std::int32_t randomNotificationId() {
    // Seeded once per thread, on that thread's first call. Later calls only advance the generator,
    // and no lock is needed because threads do not share it.
    thread_local std::mt19937 generator = [] {
        // 32 bytes: eight 32-bit words of seed.
        std::array<std::uint8_t, sizeof(std::uint32_t) * 8> seed{};
        if (!systemEntropy(seed)) {
            std::abort(); // no entropy source: a broken system, not a page's fault
        }
        // Each byte enters the sequence as an element of its own, giving 32 small values, which
        // seed_seq then mixes across the generator's state.
        std::seed_seq sequence(seed.begin(), seed.end());
        return std::mt19937(sequence);
    }();
    // The generator yields 0 to 4294967295 and the cast wraps the upper half to negative numbers:
    // 4294967295 becomes -1. Ids may thus be negative or zero, and nothing here rules out a
    // repeat.
    return static_cast<std::int32_t>(generator());
}

} // namespace dovrel
