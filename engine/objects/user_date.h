// Dates as people and files give them: ISO 8601 ("2024-05-01T10:30:00+02:00", the XMP form)
// or a PDF date ("D:20240501103000+02'00'"), read into one record that is written back in
// both forms. Every part is checked against the calendar, so a date either names a real time
// or is refused with the reason.
#pragma once

#include <cstdint>
#include <string>

namespace tallowin {

enum class TUserDateStatus {
    Ok,
    // The text is no date in either form.
    BadSyntax,
    // It has the form, but a part names no real time (month 13, 31 April, hour 24 ...).
    OutOfRange,
};

struct TUserDate {
    int32_t year = 0;
    int32_t month = 1;
    int32_t day = 1;
    int32_t hour = 0;
    int32_t minute = 0;
    int32_t second = 0;
    // Whether a zone was given; offset east of UTC in minutes ("Z" is 0).
    bool hasZone = false;
    int32_t zoneMinutes = 0;
};

struct TUserDateParse {
    TUserDateStatus status = TUserDateStatus::BadSyntax;
    TUserDate date;
    // OutOfRange: the part that is out of range ("month", "day", "hour", "minute", "second",
    // "zone").
    std::string part;
};

// Reads ISO 8601 (date, date and time to the minute or second, fractions of a second dropped,
// zone Z or +hh:mm, +hhmm, +hh) or a PDF date (the "D:" optional, any shorter prefix of
// yyyymmddhhmmss, zone Z, +hh'mm' with or without the apostrophes). Parts left out are the
// first month, day, and midnight. Surrounding blanks are not allowed. Never throws.
TUserDateParse ParseUserDate(const std::u16string& text);

// "D:20240501103000+02'00'" (no zone part when none was given; "Z" for UTC).
std::string PdfDateText(const TUserDate& date);
// "2024-05-01T10:30:00+02:00" (no zone part when none was given; "Z" for UTC).
std::string IsoDateText(const TUserDate& date);

}  // namespace tallowin
