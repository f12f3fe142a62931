/*
 * Opens one file with the library's quick open, optionally cut off at readEnd, reads every quick
 * key by index, then closes the handle.
 */
#include "facts/quick_keys.h"

#include "engine/api/library_codes.h"
#include "engine/api/pdf_library.h"
#include "facts/file_edits.h"

namespace tallowin::facts {

TQuickKeys ReadQuickKeys(const std::u16string& path, const std::u16string& password,
                         int64_t readEnd) {
    TQuickKeys result;
    TPDFLibrary library;
    library.SetReadEnd(readEnd);
    const int32_t handle = library.QuickOpenFile(path, password);
    if (handle == 0) {
        result.failure = ClassifyOpenFailure(path, library.ErrorCode(), result.reason);
        return result;
    }
    // The open succeeded but an error was still reported. All keys are still read and the handle
    // is closed.
    result.incomplete = library.ErrorCode() != kErrorNone;
    result.keys.reserve(QuickKey::kCount);
    for (int32_t key = 0; key < QuickKey::kCount; ++key)
        result.keys.push_back(library.QuickGetInformation(handle, key));
    library.QuickCloseFile(handle);
    return result;
}

}  // namespace tallowin::facts
