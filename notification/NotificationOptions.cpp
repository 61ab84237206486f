// Decoding of the notification options and action types a page sends, with the JSON decoder's
// error texts; the options record also accepts its values as an array in documented order.
#include "notification/NotificationOptions.h"

#include "base/Ascii.h"
#include "base/Entropy.h"
#include "base/JsonDecode.h"
#include "base/Url.h"

#include <array>
#include <random>

namespace dovrel {
namespace {

using json::Decoder;
using json::Value;

// The options' keys in their documented order, which is also the order of the array form.
constexpr std::array<std::string_view, 20> kOptionKeys = {
    "id",          "channelId",  "title",        "body",       "schedule",
    "largeBody",   "summary",    "actionTypeId", "group",      "groupSummary",
    "sound",       "inboxLines", "icon",         "largeIcon",  "iconColor",
    "attachments", "extra",      "ongoing",      "autoCancel", "silent"};

// Members the array form may leave out (they have defaults); a shorter array that leaves out any
// other member is refused.
bool hasDefault(std::size_t index) {
    // The numbers are positions in kOptionKeys, so a change to that order must be repeated here
    // and in the slot numbers of decodeNotificationOptions. Position 14 (iconColor) is the last
    // one without a default, so the shortest array accepted has 15 elements: 14 elements fail at
    // position 14, 15 leave out only 15 to 19.
    switch (index) {
    case 0:  // id
    case 9:  // groupSummary
    case 11: // inboxLines
    case 15: // attachments
    case 16: // extra
    case 17: // ongoing
    case 18: // autoCancel
    case 19: // silent
        return true;
    default:
        return false;
    }
}

// Answers a pointer into `object`, usable only while that object lives unchanged. A key that is
// present with null gives a pointer to a null value, not nullptr; the helpers below rely on that
// difference.
const Value* member(const Value& object, std::string_view key) {
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// A string member where null means the same as absent.
Result<std::optional<std::string>> optionalString(const Value* value) {
    if (value == nullptr || value->is_null()) {
        return std::optional<std::string>();
    }
    auto text = Decoder<std::string>::decode(*value);
    if (!text) {
        return std::unexpected(text.error());
    }
    return std::optional<std::string>(std::move(*text));
}

// A member with a default when absent; null is a type error like any other wrong type.
template <typename T>
Result<T> withDefault(const Value* value, T fallback) {
    if (value == nullptr) {
        return fallback;
    }
    return Decoder<T>::decode(*value);
}

// Only an absent key is reported as missing. A key that is present goes to T's decoder whatever it
// holds, so a null gets the decoder's answer instead.
template <typename T>
Result<T> required(const Value& object, std::string_view key) {
    const Value* value = member(object, key);
    if (value == nullptr) {
        return std::unexpected(json::missingField(key));
    }
    return Decoder<T>::decode(*value);
}

// The counterpart of optionalString for other types: absent and null both give an empty optional,
// and anything else must decode as T.
template <typename T>
Result<std::optional<T>> optionalValue(const Value* value) {
    if (value == nullptr || value->is_null()) {
        return std::optional<T>();
    }
    auto decoded = Decoder<T>::decode(*value);
    if (!decoded) {
        return std::unexpected(decoded.error());
    }
    return std::optional<T>(*decoded);
}

// The Gregorian rule: 2024 and 2000 are leap years, 1900 and 2023 are not.
bool isLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM), with every field in its range.
bool isDateTimeWithOffset(std::string_view text) {
    // The cursor shared by both lambdas below. They move it only when they succeed, so an optional
    // part that doesn't match leaves the position ready for the next attempt.
    std::size_t at = 0;
    auto digits = [&](std::size_t count, int& out) {
        // Checked before any character is read, so a text that ends early fails here instead of
        // being read past its end.
        if (at + count > text.size()) {
            return false;
        }
        out = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = text[at + i];
            if (c < '0' || c > '9') {
                return false;
            }
            // Builds the number from the left: "31" gives 3, then 3 * 10 + 1 = 31. The callers ask
            // for at most four digits, so an int can't overflow.
            out = out * 10 + (c - '0');
        }
        at += count;
        return true;
    };
    // Takes one character if it is any of `options`, which is how "Tt" and "Zz" accept both cases.
    // At the end of the text it answers false.
    auto literal = [&](std::string_view options) {
        if (at < text.size() && options.find(text[at]) != std::string_view::npos) {
            ++at;
            return true;
        }
        return false;
    };
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The operands consume the text from left to right, so their order is the format itself. The
    // first mismatch ends the chain.
    if (!digits(4, year) || !literal("-") || !digits(2, month) || !literal("-") ||
        !digits(2, day) || !literal("Tt") || !digits(2, hour) || !literal(":") ||
        !digits(2, minute) || !literal(":") || !digits(2, second)) {
        return false;
    }
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is tested before it indexes kDays, and the short circuit keeps 0 or 13 from
    // reaching the table. February gets one more day in a leap year: 2024-02-29 passes, 2023-02-29
    // doesn't. Second 60 is let through for leap seconds.
    if (month < 1 || month > 12 || day < 1 ||
        day > kDays[month - 1] + (month == 2 && isLeap(year) ? 1 : 0) || hour > 23 || minute > 59 ||
        second > 60) {
        return false;
    }
    if (literal(".")) {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            ++at;
        }
        // A point needs at least one digit after it, with no upper limit on their number:
        // "09:30:00.5Z" passes, "09:30:00.Z" doesn't.
        if (at == start) {
            return false;
        }
    }
    if (literal("Zz")) {
        return at == text.size();
    }
    int offsetHours = 0, offsetMinutes = 0;
    // The offset needs its sign, two digits, a colon and two digits, up to 23:59, so "+0100" is
    // refused. The last test refuses any text left over after it.
    return literal("+-") && digits(2, offsetHours) && literal(":") && digits(2, offsetMinutes) &&
           offsetHours < 24 && offsetMinutes < 60 && at == text.size();
}

// Each field may be absent or null, so an empty object is accepted and leaves them all unset.
// encodeSchedule writes unset fields as null, which this function reads back as unset.
Result<CalendarInterval> decodeCalendarInterval(const Value& value) {
    if (!value.is_object()) {
        return std::unexpected(json::invalidType(value, "struct CalendarInterval"));
    }
    CalendarInterval out;
    // Pairs each key with the address of the member of `out` it fills, so one loop decodes them
    // all. The order of the table decides which error is reported when several fields are bad.
    const std::pair<std::string_view, std::optional<std::uint8_t>*> fields[] = {
        {"year", &out.year},       {"month", &out.month}, {"day", &out.day},
        {"weekday", &out.weekday}, {"hour", &out.hour},   {"minute", &out.minute},
        {"second", &out.second}};
    for (const auto& [key, field] : fields) {
        auto decoded = optionalValue<std::uint8_t>(member(value, key));
        if (!decoded) {
            return std::unexpected(decoded.error());
        }
        *field = *decoded;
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

// A schedule is an object with one key that names its form and whose value holds that form's
// members, as in {"every": {"interval": "day", "count": 2}}.
Result<Schedule> decodeSchedule(const Value& value) {
    if (!value.is_object()) {
        return std::unexpected(json::invalidType(value, "enum Schedule"));
    }
    // This must come before begin() is read below: an empty object has no first member.
    if (value.size() != 1) {
        return fail("invalid type: map, expected map with a single key");
    }
    const std::string& form = value.begin().key();
    const Value& body = value.begin().value();
    if (form != "at" && form != "interval" && form != "every") {
        return std::unexpected(json::unknownVariant(form, {"at", "interval", "every"}));
    }
    if (!body.is_object()) {
        return std::unexpected(json::invalidType(body, "struct variant"));
    }
    Schedule out;
    // Common to the three forms, so it is decoded before they part; a bad value here is reported
    // ahead of any error in the form's own members.
    auto allowWhileIdle = withDefault<bool>(member(body, "allowWhileIdle"), false);
    if (!allowWhileIdle) {
        return std::unexpected(allowWhileIdle.error());
    }
    out.allowWhileIdle = *allowWhileIdle;
    if (form == "at") {
        out.form = Schedule::Form::At;
        auto date = required<std::string>(body, "date");
        if (!date) {
            return std::unexpected(date.error());
        }
        // The date is only checked, not converted: the page's own text goes into the record and is
        // written back by encodeSchedule as it stands.
        if (!isDateTimeWithOffset(*date)) {
            return std::unexpected(
                json::invalidValue(Value(*date), "an ISO 8601 date-time with a UTC offset, such as "
                                                 "2026-01-31T09:30:00+01:00"));
        }
        auto repeating = withDefault<bool>(member(body, "repeating"), false);
        if (!repeating) {
            return std::unexpected(repeating.error());
        }
        out.date = std::move(*date);
        out.repeating = *repeating;
        return out;
    }
    // Both remaining forms use this key, but with different types: "interval" expects an object of
    // calendar fields here, "every" the name of a unit.
    const Value* interval = member(body, "interval");
    if (interval == nullptr) {
        return std::unexpected(json::missingField("interval"));
    }
    if (form == "interval") {
        out.form = Schedule::Form::Interval;
        auto calendar = decodeCalendarInterval(*interval);
        if (!calendar) {
            return std::unexpected(calendar.error());
        }
        out.interval = *calendar;
        return out;
    }
    out.form = Schedule::Form::Every;
    auto kind = Decoder<std::string>::decode(*interval);
    if (!kind) {
        return std::unexpected(kind.error());
    }
    // Names match in any case, and the table gives back the spelling to store: "TWOWEEKS" becomes
    // "twoweeks", matches the third row and is kept as "twoWeeks".
    const std::string lower = ascii::toLower(*kind);
    for (const auto& [name, written] : kEveryKinds) {
        if (lower == name) {
            out.every = written;
        }
    }
    // Still empty means that no row matched, since no spelling in the table is empty. The message
    // quotes the name as the page wrote it, not in lower case.
    if (out.every.empty()) {
        return fail("unknown every kind '" + *kind + "'");
    }
    auto count = required<std::uint8_t>(body, "count");
    if (!count) {
        return std::unexpected(count.error());
    }
    out.count = *count;
    return out;
}

Result<NotificationAttachment> decodeAttachment(const Value& value) {
    if (!value.is_object()) {
        return std::unexpected(json::invalidType(value, "struct NotificationAttachment"));
    }
    auto id = required<std::string>(value, "id");
    if (!id) {
        return std::unexpected(id.error());
    }
    auto url = required<std::string>(value, "url");
    if (!url) {
        return std::unexpected(url.error());
    }
    // Checked as an absolute URL; the shell never reads what it names.
    if (auto parsed = Url::parse(*url); !parsed) {
        return std::unexpected(parsed.error());
    }
    // The parsed URL was needed only for the check; the record keeps the text the page sent.
    return NotificationAttachment{std::move(*id), std::move(*url)};
}

Result<NotificationAction> decodeAction(const Value& value) {
    if (!value.is_object()) {
        return std::unexpected(json::invalidType(value, "struct NotificationAction"));
    }
    NotificationAction out;
    auto id = required<std::string>(value, "id");
    // The title is looked at only once the id has decoded. Otherwise an empty placeholder stands
    // in for it, and the test below reports the id's error.
    auto title = id ? required<std::string>(value, "title") : Result<std::string>();
    if (!id || !title) {
        return std::unexpected(!id ? id.error() : title.error());
    }
    out.id = std::move(*id);
    out.title = std::move(*title);
    // Flags that are absent become false, while null goes to the bool decoder like any other
    // value. `out` must stay in place while the table points into it.
    const std::pair<std::string_view, bool*> flags[] = {
        {"requiresAuthentication", &out.requiresAuthentication},
        {"foreground", &out.foreground},
        {"destructive", &out.destructive},
        {"input", &out.input}};
    for (const auto& [key, field] : flags) {
        auto flag = withDefault<bool>(member(value, key), false);
        if (!flag) {
            return std::unexpected(flag.error());
        }
        *field = *flag;
    }
    const std::pair<std::string_view, std::optional<std::string>*> texts[] = {
        {"inputButtonTitle", &out.inputButtonTitle}, {"inputPlaceholder", &out.inputPlaceholder}};
    for (const auto& [key, field] : texts) {
        auto text = optionalString(member(value, key));
        if (!text) {
            return std::unexpected(text.error());
        }
        *field = std::move(*text);
    }
    return out;
}

Result<NotificationActionType> decodeActionType(const Value& value) {
    if (!value.is_object()) {
        return std::unexpected(json::invalidType(value, "struct NotificationActionType"));
    }
    NotificationActionType out;
    auto id = required<std::string>(value, "id");
    if (!id) {
        return std::unexpected(id.error());
    }
    out.id = std::move(*id);
    // An absent list leaves the type without actions, but null is refused as not being a sequence.
    // One bad action refuses the whole type.
    if (const Value* actions = member(value, "actions")) {
        if (!actions->is_array()) {
            return std::unexpected(json::invalidType(*actions, "a sequence"));
        }
        for (const Value& action : *actions) {
            auto decoded = decodeAction(action);
            if (!decoded) {
                return std::unexpected(decoded.error());
            }
            out.actions.push_back(std::move(*decoded));
        }
    }
    auto placeholder = optionalString(member(value, "hiddenPreviewsBodyPlaceholder"));
    if (!placeholder) {
        return std::unexpected(placeholder.error());
    }
    out.hiddenPreviewsBodyPlaceholder = std::move(*placeholder);
    const std::pair<std::string_view, bool*> flags[] = {
        {"customDismissAction", &out.customDismissAction},
        {"allowInCarPlay", &out.allowInCarPlay},
        {"hiddenPreviewsShowTitle", &out.hiddenPreviewsShowTitle},
        {"hiddenPreviewsShowSubtitle", &out.hiddenPreviewsShowSubtitle}};
    for (const auto& [key, field] : flags) {
        auto flag = withDefault<bool>(member(value, key), false);
        if (!flag) {
            return std::unexpected(flag.error());
        }
        *field = *flag;
    }
    return out;
}

// Writes the shape decodeSchedule reads, with only the members that belong to the form. A brace
// list made up of pairs that each start with a string becomes a JSON object, hence the nested
// braces.
Value encodeSchedule(const Schedule& schedule) {
    switch (schedule.form) {
    case Schedule::Form::At:
        return {{"at",
                 {{"date", schedule.date},
                  {"repeating", schedule.repeating},
                  {"allowWhileIdle", schedule.allowWhileIdle}}}};
    case Schedule::Form::Interval: {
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
    // Reached only if `form` holds none of the values handled above; the schedule is then written
    // as null.
    return nullptr;
}

} // namespace

// Works in two steps: both input forms are first reduced to slots, then each slot is decoded by
// its position, so objects and arrays meet the same checks. The slots point into `value`, while
// the result holds its own copies. `drawId` is called only when the id is absent.
Result<NotificationOptions> decodeNotificationOptions(const nlohmann::json& value,
                                                      const std::function<std::int32_t()>& drawId) {
    // One slot per key, from either form; nullptr where the member is absent.
    std::array<const Value*, kOptionKeys.size()> slots{};
    if (value.is_object()) {
        // Absent keys aren't refused here, unlike in a short array: an empty object decodes, with
        // a drawn id and the other members empty or at their defaults. Keys outside the list are
        // not looked at.
        for (std::size_t i = 0; i < kOptionKeys.size(); ++i) {
            slots[i] = member(value, kOptionKeys[i]);
        }
    } else if (value.is_array()) {
        for (std::size_t i = 0; i < kOptionKeys.size(); ++i) {
            if (i < value.size()) {
                slots[i] = &value[i];
            } else if (!hasDefault(i)) {
                return std::unexpected(json::invalidLength(
                    value.size(), "struct NotificationOptions with 20 elements"));
            }
        }
    } else {
        return std::unexpected(json::invalidType(value, "struct NotificationOptions"));
    }

    NotificationOptions out;
    Error error;
    // Moves a decoded value into its field, or keeps the error and answers false. Together with
    // the && chain below, this leaves in `error` the first failure only.
    auto take = [&error](auto result, auto& field) {
        if (!result) {
            error = result.error();
            return false;
        }
        field = std::move(*result);
        return true;
    };
    // Decoded here but judged only in the chain below, so when both the id and the schedule are
    // bad, the schedule's error is the one returned.
    auto id = slots[0] == nullptr ? Result<std::int32_t>(drawId())
                                  : Decoder<std::int32_t>::decode(*slots[0]);
    std::optional<Schedule> schedule;
    if (slots[4] != nullptr && !slots[4]->is_null()) {
        auto decoded = decodeSchedule(*slots[4]);
        if (!decoded) {
            return std::unexpected(decoded.error());
        }
        schedule = std::move(*decoded);
    }
    // Slots 4, 15 and 16 (schedule, attachments, extra) are missing from the chain because they
    // have their own decoding before and after it. The other numbers must agree with kOptionKeys.
    const bool ok = take(id, out.id) && take(optionalString(slots[1]), out.channelId) &&
                    take(optionalString(slots[2]), out.title) &&
                    take(optionalString(slots[3]), out.body) &&
                    take(optionalString(slots[5]), out.largeBody) &&
                    take(optionalString(slots[6]), out.summary) &&
                    take(optionalString(slots[7]), out.actionTypeId) &&
                    take(optionalString(slots[8]), out.group) &&
                    take(withDefault<bool>(slots[9], false), out.groupSummary) &&
                    take(optionalString(slots[10]), out.sound) &&
                    take(withDefault<std::vector<std::string>>(slots[11], {}), out.inboxLines) &&
                    take(optionalString(slots[12]), out.icon) &&
                    take(optionalString(slots[13]), out.largeIcon) &&
                    take(optionalString(slots[14]), out.iconColor) &&
                    take(withDefault<bool>(slots[17], false), out.ongoing) &&
                    take(withDefault<bool>(slots[18], false), out.autoCancel) &&
                    take(withDefault<bool>(slots[19], false), out.silent);
    if (!ok) {
        return std::unexpected(error);
    }
    out.schedule = std::move(schedule);
    // Absent means no attachments; null is a type error, as this member has a default.
    if (const Value* attachments = slots[15]) {
        if (!attachments->is_array()) {
            return std::unexpected(json::invalidType(*attachments, "a sequence"));
        }
        for (const Value& attachment : *attachments) {
            auto decoded = decodeAttachment(attachment);
            if (!decoded) {
                return std::unexpected(decoded.error());
            }
            out.attachments.push_back(std::move(*decoded));
        }
    }
    if (const Value* extra = slots[16]) {
        if (!extra->is_object()) {
            return std::unexpected(json::invalidType(*extra, "a map"));
        }
        // Copied whole: its members are the page's own and are not examined.
        out.extra = *extra;
    }
    return out;
}

// Every key is written, with null for an optional string or schedule that is unset;
// decodeNotificationOptions reads those nulls as absent.
nlohmann::json encodeNotificationOptions(const NotificationOptions& o) {
    auto text = [](const std::optional<std::string>& v) {
        return v ? Value(*v) : Value();
    };
    // Starts as an empty array rather than null, so that options without attachments are written
    // as [], which the decoder accepts where it would refuse null.
    Value attachments = Value::array();
    for (const NotificationAttachment& a : o.attachments) {
        attachments.push_back({{"id", a.id}, {"url", a.url}});
    }
    // nlohmann::json keeps object keys sorted, which is the byte order the payload promises.
    return {{"id", o.id},
            {"channelId", text(o.channelId)},
            {"title", text(o.title)},
            {"body", text(o.body)},
            {"schedule", o.schedule ? encodeSchedule(*o.schedule) : Value()},
            {"largeBody", text(o.largeBody)},
            {"summary", text(o.summary)},
            {"actionTypeId", text(o.actionTypeId)},
            {"group", text(o.group)},
            {"groupSummary", o.groupSummary},
            {"sound", text(o.sound)},
            {"inboxLines", o.inboxLines},
            {"icon", text(o.icon)},
            {"largeIcon", text(o.largeIcon)},
            {"iconColor", text(o.iconColor)},
            {"attachments", attachments},
            {"extra", o.extra},
            {"ongoing", o.ongoing},
            {"autoCancel", o.autoCancel},
            {"silent", o.silent}};
}

// All or nothing: the first bad type's error is returned and those already decoded are dropped. An
// empty array gives an empty list.
Result<std::vector<NotificationActionType>> decodeActionTypes(const nlohmann::json& value) {
    if (!value.is_array()) {
        return std::unexpected(json::invalidType(value, "a sequence"));
    }
    std::vector<NotificationActionType> out;
    for (const Value& item : value) {
        auto decoded = decodeActionType(item);
        if (!decoded) {
            return std::unexpected(decoded.error());
        }
        out.push_back(std::move(*decoded));
    }
    return out;
}

std::int32_t randomNotificationId() {
    // Each thread has its own generator, seeded on that thread's first call, so no lock is needed
    // and entropy is drawn once per thread.
    thread_local std::mt19937 generator = [] {
        // 4 * 8 = 32 bytes of entropy. The seed sequence takes each byte as one value and spreads
        // them over the generator's much larger state.
        std::array<std::uint8_t, sizeof(std::uint32_t) * 8> seed{};
        if (!systemEntropy(seed)) {
            std::abort(); // no entropy source: a broken system, not a page's fault
        }
        std::seed_seq sequence(seed.begin(), seed.end());
        return std::mt19937(sequence);
    }();
    // The generator yields 32 unsigned bits, and the cast keeps the bit pattern, so about half of
    // the ids are negative: 4294967295 becomes -1. Nothing here rules out zero or a repeated id.
    return static_cast<std::int32_t>(generator());
}

} // namespace dovrel
