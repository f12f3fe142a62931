#include "facts/save_failure.h"

#include "engine/api/pdf_library.h"
#include "engine/api/text_codec.h"

namespace tallowin::facts {

std::string SaveFailureReason(const TPDFLibrary& library) {
    return UnicodeToUtf8(library.SaveFailureText());
}

}  // namespace tallowin::facts
