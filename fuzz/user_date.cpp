// Dates typed by people or read from files, over arbitrary text: reading must never crash,
// and a date that reads must read back the same from both forms it is written in.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/objects/user_date.h"

namespace {

bool Same(const tallowin::TUserDate& a, const tallowin::TUserDate& b) {
    return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour &&
           a.minute == b.minute && a.second == b.second && a.hasZone == b.hasZone &&
           a.zoneMinutes == b.zoneMinutes;
}

std::u16string Widened(const std::string& ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Bytes as text one unit each, so that the digits and punctuation the forms use come up
    // often; pairs of bytes above 0x7F give any UTF-16 unit.
    std::u16string text;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] < 0x80 || i + 1 == size) {
            text.push_back(data[i]);
        } else {
            text.push_back(static_cast<char16_t>(data[i] << 8 | data[i + 1]));
            ++i;
        }
    }
    const tallowin::TUserDateParse parse = tallowin::ParseUserDate(text);
    if (parse.status != tallowin::TUserDateStatus::Ok) return 0;
    for (const std::string& written :
         {tallowin::PdfDateText(parse.date), tallowin::IsoDateText(parse.date)}) {
        const tallowin::TUserDateParse again = tallowin::ParseUserDate(Widened(written));
        if (again.status != tallowin::TUserDateStatus::Ok || !Same(again.date, parse.date))
            std::abort();
    }
    return 0;
}
