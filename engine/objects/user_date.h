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
    // How many of year, month, day, hour, minute and second the text gave (1 to 6).
    int32_t precision = 6;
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

// A date as a file stores it (/CreationDate, /ModDate): what ParseUserDate reads, except that
// a PDF date is read as far as it goes, leaving out a zone that cannot be read and anything
// after the zone, as writers of such dates expect readers to.
TUserDateParse ReadStoredDate(const std::u16string& text);

// "D:20240501103000+02'00'" (no zone part when none was given; "Z" for UTC).
std::string PdfDateText(const TUserDate& date);
// "2024-05-01T10:30:00+02:00" (no zone part when none was given; "Z" for UTC).
std::string IsoDateText(const TUserDate& date);
// The ISO 8601 form with the parts the date was given and no more ("2024", "2024-05-01",
// "2024-05-01T10:30+02:00"); an hour alone is written with minute 00, a zone only with a time.
std::string XmpDateText(const TUserDate& date);

}  // namespace tallowin
