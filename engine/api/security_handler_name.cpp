/*
 * Reads only the file's trailer to report the /Encrypt dictionary's /Filter name; a missing file,
 * a failed open, no /Encrypt or any thrown exception each yield an empty string.
 */
#include "engine/api/security_handler_name.h"

#include "engine/api/caught_exception.h"
#include "engine/objects/file_stream.h"
#include "engine/objects/object.h"
#include "engine/quick/smart_pdf_reader.h"

namespace tallowin {

std::string SecurityHandlerName(const std::u16string& path) {
    try {
        if (!WideFileExists(path)) return {};
        TPDFWideFileStream stream(path, kFileModeReadShareRead);
        TSmartPDFReader reader(&stream);
        if (reader.OpenFailure != 0) return {};
        const TPDFDictionary* encrypt = reader.TrailerDictionary("Encrypt");
        if (encrypt == nullptr) return {};
        // /Filter may be an indirect reference, so it is resolved before the cast to a name.
        const auto* filter = PDFCast<TPDFName>(reader.Resolve(encrypt->GetValue("Filter", false)));
        return filter != nullptr ? filter->Value() : std::string();
    } catch (...) {
        NoteCaughtException();
        return {};
    }
}

}  // namespace tallowin
