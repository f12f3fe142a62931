/*
 * Parses dates typed in by users (ParseUserDate) or read from files (ReadStoredDate) into a
 * TUserDate, and formats them back as PDF, XMP or ISO text. ReadDate picks the PDF form (with or
 * without "D:") or the ISO form, and Check verifies the ranges of both. Precision counts the
 * fields that were read, from 1 (year only) to 6 (seconds), and XmpDateText uses it to write only
 * those fields. Stored parsing keeps whatever leading fields parse, while user parsing rejects any
 * text left over.
 */
#include "engine/objects/user_date.h"

#include <cstdio>

namespace tallowin {

namespace {

// Reads exactly n ASCII digits at text[i]; false (i unchanged) when they are not there.
bool Digits(const std::u16string& text, size_t& i, size_t n, int32_t& value) {
    // The first test keeps size() - i from wrapping when i is past the end.
    if (i > text.size() || text.size() - i < n) return false;
    int32_t read = 0;
    for (size_t k = 0; k < n; ++k) {
        const char16_t c = text[i + k];
        if (c < u'0' || c > u'9') return false;
        read = read * 10 + (c - u'0');
    }
    // value and i change only once all n digits are read, so a failed read leaves both as they
    // were.
    value = read;
    i += n;
    return true;
}

bool Take(const std::u16string& text, size_t& i, char16_t c) {
    if (i < text.size() && text[i] == c) {
        ++i;
        return true;
    }
    return false;
}

bool IsLeapYear(int32_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t DaysInMonth(int32_t year, int32_t month) {
    static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1..12; Check tests the month before calling this.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The zone at text[i]: Z, or a sign, hours and optionally minutes; in the ISO form the
// minutes follow a colon or nothing, in the PDF form an apostrophe or nothing, and a trailing
// apostrophe may close them. i is left past what was read; false when no zone is there.
bool ReadZone(const std::u16string& text, size_t& i, bool pdf, TUserDate& date, int32_t& hours,
              int32_t& minutes) {
    // Both are zeroed so that a zone without minutes, or no zone at all, reports 0.
    hours = minutes = 0;
    if (Take(text, i, u'Z')) {
        date.hasZone = true;
        // A PDF writer may follow Z with 00'00'.
        int32_t ignored = 0;
        if (pdf && Digits(text, i, 2, ignored)) {
            Take(text, i, u'\'');
            Digits(text, i, 2, ignored);
            Take(text, i, u'\'');
        }
        return true;
    }
    if (i >= text.size() || (text[i] != u'+' && text[i] != u'-')) return false;
    const char16_t sign = text[i++];
    if (!Digits(text, i, 2, hours)) return false;
    // The separator is optional in both forms, so "+0530" reads the same as "+05'30'" or "+05:30".
    Take(text, i, pdf ? u'\'' : u':');
    Digits(text, i, 2, minutes);
    if (pdf) Take(text, i, u'\'');
    date.hasZone = true;
    // For example "-08'00'" gives -480 and "+05'30'" gives 330.
    date.zoneMinutes = (sign == u'-' ? -1 : 1) * (hours * 60 + minutes);
    return true;
}

// The parsed date is returned even when a range check fails, along with the name of the failing
// part.
TUserDateParse Check(TUserDate date, int32_t zoneHours, int32_t zoneMinutes) {
    TUserDateParse result;
    result.date = date;
    auto outOfRange = [&](const char* part) {
        result.status = TUserDateStatus::OutOfRange;
        result.part = part;
        return result;
    };
    if (date.month < 1 || date.month > 12) return outOfRange("month");
    if (date.day < 1 || date.day > DaysInMonth(date.year, date.month)) return outOfRange("day");
    if (date.hour > 23) return outOfRange("hour");
    if (date.minute > 59) return outOfRange("minute");
    if (date.second > 59) return outOfRange("second");
    // Zone hours and minutes are checked on their own, since zoneMinutes only holds their combined
    // value.
    if (zoneHours > 23 || zoneMinutes > 59) return outOfRange("zone");
    result.status = TUserDateStatus::Ok;
    return result;
}

// stored: read as a file's date, as far as it goes (see ReadStoredDate).
TUserDateParse ParsePdf(const std::u16string& text, size_t i, bool stored) {
    TUserDate date;
    TUserDateParse bad;
    // Fields are read in order and reading stops at the first that is not two digits: "D:20240315"
    // gives precision 3.
    if (!Digits(text, i, 4, date.year)) return bad;
    date.precision = 1;
    int32_t* parts[] = {&date.month, &date.day, &date.hour, &date.minute, &date.second};
    for (int32_t* part : parts) {
        if (!Digits(text, i, 2, *part)) break;
        ++date.precision;
    }
    int32_t zoneHours = 0, zoneMinutes = 0;
    if (i < text.size()) {
        const bool zone = ReadZone(text, i, true, date, zoneHours, zoneMinutes);
        // A user's date must end with a complete zone, so "D:2024031" is rejected by the lone
        // trailing "1". A stored date keeps whatever fields were read.
        if (!stored && (!zone || i != text.size())) return bad;
        // ReadZone can fail after a sign without setting hasZone, so no zone is recorded.
        if (!zone) date.hasZone = false;
    }
    return Check(date, zoneHours, zoneMinutes);
}

TUserDateParse ParseIso(const std::u16string& text) {
    TUserDate date;
    TUserDateParse bad;
    size_t i = 0;
    if (!Digits(text, i, 4, date.year)) return bad;
    int32_t zoneHours = 0, zoneMinutes = 0;
    date.precision = 1;
    // Each early return gives a date that stops at that field; an hour is never accepted without
    // its minutes, so precision 4 never comes from this form.
    if (i == text.size()) return Check(date, 0, 0);
    if (!Take(text, i, u'-') || !Digits(text, i, 2, date.month)) return bad;
    date.precision = 2;
    if (i == text.size()) return Check(date, 0, 0);
    if (!Take(text, i, u'-') || !Digits(text, i, 2, date.day)) return bad;
    date.precision = 3;
    if (i == text.size()) return Check(date, 0, 0);
    if (!Take(text, i, u'T') && !Take(text, i, u' ')) return bad;
    if (!Digits(text, i, 2, date.hour) || !Take(text, i, u':') || !Digits(text, i, 2, date.minute))
        return bad;
    date.precision = 5;
    if (Take(text, i, u':')) {
        if (!Digits(text, i, 2, date.second)) return bad;
        date.precision = 6;
        // A fraction of seconds must have at least one digit, and is checked but not kept.
        if (Take(text, i, u'.') || Take(text, i, u',')) {
            const size_t start = i;
            while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
            if (i == start) return bad;
        }
    }
    // Anything after the time must be one whole zone that runs to the end of the text.
    if (i < text.size() &&
        (!ReadZone(text, i, false, date, zoneHours, zoneMinutes) || i != text.size()))
        return bad;
    return Check(date, zoneHours, zoneMinutes);
}

std::string ZoneText(const TUserDate& date, bool pdf) {
    // A date with no zone gets no suffix, and a zero offset is written as "Z".
    if (!date.hasZone) return {};
    if (date.zoneMinutes == 0) return "Z";
    const int32_t magnitude = date.zoneMinutes < 0 ? -date.zoneMinutes : date.zoneMinutes;
    char text[16];
    std::snprintf(text, sizeof text, pdf ? "%c%02d'%02d'" : "%c%02d:%02d",
                  date.zoneMinutes < 0 ? '-' : '+', magnitude / 60, magnitude % 60);
    return text;
}

TUserDateParse ReadDate(const std::u16string& text, bool stored) {
    if (text.size() >= 2 && text[0] == u'D' && text[1] == u':') return ParsePdf(text, 2, stored);
    // Without "D:" a run of more than four digits can only be a PDF date.
    if (text.size() > 4 && text[4] >= u'0' && text[4] <= u'9') return ParsePdf(text, 0, stored);
    return ParseIso(text);
}

}  // namespace

TUserDateParse ParseUserDate(const std::u16string& text) {
    return ReadDate(text, false);
}

TUserDateParse ReadStoredDate(const std::u16string& text) {
    return ReadDate(text, true);
}

// All six fields are always written whatever the precision, so fields never read are printed as
// the date holds them.
std::string PdfDateText(const TUserDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", date.year, date.month, date.day,
                  date.hour, date.minute, date.second);
    return text + ZoneText(date, true);
}

std::string XmpDateText(const TUserDate& date) {
    char text[32];
    switch (date.precision) {
        case 1:
            std::snprintf(text, sizeof text, "%04d", date.year);
            break;
        case 2:
            std::snprintf(text, sizeof text, "%04d-%02d", date.year, date.month);
            break;
        case 3:
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
            break;
        // Precision 4 is written with minutes too, since the ISO form has no time made of the hour
        // alone.
        case 4:
        case 5:
            std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d", date.year, date.month,
                          date.day, date.hour, date.minute);
            break;
        // Precision 6, and any value outside 1..5, is written in full.
        default:
            return IsoDateText(date);
    }
    // ISO 8601 gives a zone only to a time.
    return date.precision >= 4 ? text + ZoneText(date, false) : text;
}

std::string IsoDateText(const TUserDate& date) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", date.year, date.month,
                  date.day, date.hour, date.minute, date.second);
    return text + ZoneText(date, false);
}

}  // namespace tallowin
