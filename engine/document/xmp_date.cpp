#include "engine/document/xmp_date.h"

#include <cstddef>

namespace tallowin {

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Takes `count` digits at `at` into `out`; false (nothing taken) when they are not all there.
bool TakeDigits(const std::u16string& text, size_t& at, size_t count, std::u16string& out) {
    if (at + count > text.size()) return false;
    for (size_t i = 0; i < count; ++i)
        if (!IsDigit(text[at + i])) return false;
    out = text.substr(at, count);
    at += count;
    return true;
}

}  // namespace

// The full form gives what readers of XMP expect; a shorter date (D:2024, D:202401021230)
// gives the matching shorter ISO 8601 form instead of separators around empty fields, which
// no XMP reader accepts.
std::u16string XmpDate(const std::u16string& text) {
    if (text.size() < 2 || text[0] != u'D' || text[1] != u':') return text;
    size_t at = 2;
    std::u16string year, month, day, hour, minute, second;
    if (!TakeDigits(text, at, 4, year)) return text;
    std::u16string result = year;
    if (!TakeDigits(text, at, 2, month)) return result;
    result += u"-" + month;
    if (!TakeDigits(text, at, 2, day)) return result;
    result += u"-" + day;
    if (!TakeDigits(text, at, 2, hour)) return result;
    // A time needs minutes in XMP; an hour alone counts as hh:00.
    if (!TakeDigits(text, at, 2, minute)) minute = u"00";
    result += u"T" + hour + u":" + minute;
    if (TakeDigits(text, at, 2, second)) result += u":" + second;
    if (at >= text.size()) return result;
    const char16_t sign = text[at];
    if (sign == u'Z') return result + u"Z";
    if (sign != u'+' && sign != u'-') return result;
    ++at;
    std::u16string zoneHour, zoneMinute;
    if (!TakeDigits(text, at, 2, zoneHour)) return result;
    if (at < text.size() && text[at] == u'\'') ++at;
    if (!TakeDigits(text, at, 2, zoneMinute)) zoneMinute = u"00";
    return result + sign + zoneHour + u":" + zoneMinute;
}

}  // namespace tallowin
