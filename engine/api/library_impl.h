// The private state of an engine instance (TPDFLibrary::Impl), shared by the files that
// implement its operations.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/api/handle_table.h"
#include "engine/api/pdf_library.h"
#include "engine/objects/string_list.h"

namespace tallowin {

struct TPDFLibrary::Impl {
    int32_t errorCode = 0;
    // Names documents, quick information lists and fonts; owns nothing.
    THandleTable handles;
    // One list of 44 UTF-8 texts per open quick handle.
    std::vector<std::unique_ptr<TPDFStringList>> quickInformationLists;

    // ---- Documents (the document operations) -------------------------------------------
    // The owning list of documents in creation order, the selected document (never none once
    // the blank document exists) and the parse mode (2) given to every loaded document
    // belong here.
    // ----------------------------------------------------------------------------------------

    // Frees one quick information list and empties its handle slot; false when the handle
    // names none.
    bool CloseQuickInformation(int32_t handle);
};

}  // namespace tallowin
