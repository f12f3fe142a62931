#include "engine/document/xmp_date.h"

#include "engine/objects/user_date.h"

namespace tallowin {

// The date keeps the precision it was stored with: a shorter date (D:2024, D:202401021230)
// gives the matching shorter ISO 8601 form, not a time the file never named.
std::u16string XmpDate(const std::u16string& text) {
    const TUserDateParse parse = ReadStoredDate(text);
    if (parse.status != TUserDateStatus::Ok) return text;
    const std::string date = XmpDateText(parse.date);
    return std::u16string(date.begin(), date.end());
}

}  // namespace tallowin
