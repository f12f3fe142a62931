// The private state of an engine instance (TPDFLibrary::Impl), shared by the files that
// implement its operations.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_set>
#include <vector>

#include "engine/api/handle_table.h"
#include "engine/api/pdf_library.h"
#include "engine/document/document.h"
#include "engine/objects/string_list.h"
#include "engine/api/save_watcher.h"
#include "engine/writer/save_failure.h"
#include "engine/writer/target_lock.h"

namespace tallowin {

class TPDFFileSource;

struct TPDFLibrary::Impl {
    int32_t errorCode = 0;
    // Names documents, quick information lists and fonts; owns nothing.
    THandleTable handles;
    // One list of 44 UTF-8 texts per open quick handle.
    std::vector<std::unique_ptr<TPDFStringList>> quickInformationLists;

    // ---- Documents (document_operations.cpp) ------------------------------------------
    // Every document of the instance in creation order; freed only with the instance.
    std::vector<std::unique_ptr<TPDFDocument>> documents;
    // The document the document operations work on; the blank document from creation on.
    // Operations reach it through Selected().
    TPDFDocument* selectedDocument = nullptr;
    // The blank document until it is first used: an instance that only reads files (the
    // quick open, a load) never pays for building it (its /ID digest starts the crypto
    // library, most of a small command's time).
    TPDFDocument* blankToFill = nullptr;
    // Given to every document this instance loads.
    int32_t parseMode = 2;
    // Documents whose ModDate was set through SetInformation key 8: saving keeps that date.
    std::unordered_set<const TPDFDocument*> explicitModDate;
    // Why the last save failed, and whether saves replace read-only targets.
    TSaveError saveError;
    bool overwriteReadOnly = true;
    // Told of a save's wait for another save's lock; not owned, may be null.
    TSaveWatcher* saveWatcher = nullptr;

    // Where loads and quick opens take a file to end (SetReadEnd); -1 for its whole length.
    int64_t readEnd = -1;

    // ---- Revisions (revision_operations.cpp) -------------------------------------------
    // Of the file ReadRevisions read last, which stays open so that a revert can tell whether
    // it changed since.
    std::vector<TPDFRevision> revisions;
    std::vector<std::u16string> revisionDamage;
    std::shared_ptr<TPDFFileSource> revisionFile;
    std::u16string revisionPath;

    // LoadFromFile, with the document loaded for reading only when asked.
    int32_t Load(const std::u16string& path, const std::u16string& password, bool forReading);
    // Makes the blank document (creation), filled on first use; never throws.
    void CreateBlankDocument();
    // The selected document, the blank one filled first if this is its first use.
    TPDFDocument& Selected();
    // Before a save: a fresh modification date, unless the caller set one.
    void StampModificationDate(TPDFDocument& document);
    // What the writer tells the save watcher of a save of path; nullptr without a watcher.
    // Lives as long as the returned object.
    std::unique_ptr<TLockWatch> LockWatchFor(const std::u16string& path) const;
    // Appends a document, names it by a handle and selects it.
    void AddAndSelect(std::unique_ptr<TPDFDocument> document);

    // Frees one quick information list and empties its handle slot; false when the handle
    // names none.
    bool CloseQuickInformation(int32_t handle);
};

}  // namespace tallowin
