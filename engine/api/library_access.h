// The way the engine's own interface files reach the selected document of an instance
// (TPDFLibrary names this struct its friend).
#pragma once

#include "engine/api/library_impl.h"

namespace tallowin {

struct TPDFLibraryAccess {
    static TPDFDocument& SelectedDocument(TPDFLibrary& library) {
        return library.impl_->Selected();
    }
    static TPDFLibrary::Impl& Instance(TPDFLibrary& library) { return *library.impl_; }
};

}  // namespace tallowin
