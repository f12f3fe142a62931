// Saving the selected document as an update appended to its file.
#include "engine/api/caught_exception.h"
#include "engine/api/library_codes.h"
#include "engine/api/library_impl.h"
#include "engine/objects/text_string.h"
#include "engine/writer/incremental_save.h"

namespace tallowin {

int32_t TPDFLibrary::SaveIncrementalToFile(const std::u16string& path) {
    Impl& impl = *impl_;
    impl.errorCode = 0;
    try {
        TPDFDocument& document = impl.Selected();
        if (impl.explicitModDate.count(&document) == 0) {
            document.SetInfoText("ModDate", AsciiToUnicode(CurrentPdfDate()));
        }
        int errorNumber = 0;
        switch (tallowin::SaveIncrementalToFile(document, path, errorNumber)) {
            case TIncrementalSave::Saved:
                return 1;
            case TIncrementalSave::TableRebuilt:
                impl.errorCode = kErrorNoChainToExtend;
                return 0;
            default:
                break;
        }
    } catch (...) {
        NoteCaughtException();
    }
    impl.errorCode = kErrorSaveFailed;
    return 0;
}

}  // namespace tallowin
