// Saving the selected document as an update appended to its file.
#include <cerrno>

#include "engine/api/caught_exception.h"
#include "engine/api/library_codes.h"
#include "engine/api/library_impl.h"
#include "engine/writer/incremental_save.h"

namespace tallowin {

int32_t TPDFLibrary::SaveIncrementalToFile(const std::u16string& path) {
    Impl& impl = *impl_;
    impl.errorCode = 0;
    impl.saveError = {};
    try {
        TPDFDocument& document = impl.Selected();
        // Stamped before the write, so the appended update carries the date.
        impl.StampModificationDate(document);
        // The save gets only the raw pointer, so watch must outlive it; it is nullptr without a
        // watcher.
        const std::unique_ptr<TLockWatch> watch = impl.LockWatchFor(path);
        if (tallowin::SaveIncrementalToFile(document, path, impl.saveError,
                                            !impl.overwriteReadOnly, watch.get())) {
            return 1;
        }
    } catch (...) {
        NoteCaughtException();
        // Any exception is reported as an out-of-memory system error.
        impl.saveError = SystemSaveError(ENOMEM);
    }
    impl.errorCode = kErrorSaveFailed;
    return 0;
}

}  // namespace tallowin
