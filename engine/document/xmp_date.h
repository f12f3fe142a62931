// Conversion of PDF dates into the date form of XMP properties.
#pragma once

#include <string>

namespace tallowin {

// "D:YYYYMMDDHHmmSSOHH'mm'" (any shorter valid prefix too) to the ISO 8601 form XMP uses,
// "YYYY-MM-DDThh:mm:ss+hh:mm" or with "Z"; text that is not a PDF date is returned unchanged.
std::u16string XmpDate(const std::u16string& text);

}  // namespace tallowin
