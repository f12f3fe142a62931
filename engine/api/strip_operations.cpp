// Stripping the metadata of an engine instance's selected document.
#include "engine/api/caught_exception.h"
#include "engine/api/library_codes.h"
#include "engine/api/library_impl.h"

namespace tallowin {

int32_t TPDFLibrary::StripMetadata() {
    Impl& impl = *impl_;
    impl.errorCode = kErrorNone;
    try {
        TPDFDocument& document = impl.Selected();
        document.StripMetadata();
        // A fresh modification date would be new metadata (and bring a packet back).
        impl.explicitModDate.insert(&document);
        return 1;
    } catch (...) {
        NoteCaughtException();
        return 0;
    }
}

}  // namespace tallowin
