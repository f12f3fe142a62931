// Conversion of PDF dates into the date form of XMP properties.
#pragma once

#include <string>

namespace tallowin {

// A stored date (ReadStoredDate: "D:YYYYMMDDHHmmSSOHH'mm'", any shorter prefix, or ISO 8601)
// in the ISO 8601 form XMP uses, "YYYY-MM-DDThh:mm:ss+hh:mm" or with "Z"; text that names no
// date is returned unchanged.
std::u16string XmpDate(const std::u16string& text);

}  // namespace tallowin
