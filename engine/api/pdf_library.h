// The engine's public object: documents loaded whole, quick-open handles, their information
// keys and error codes. No exception leaves these operations.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/api/revision_facts.h"

namespace tallowin {

class TSaveWatcher;

class TPDFLibrary {
  public:
    TPDFLibrary();
    ~TPDFLibrary();
    TPDFLibrary(const TPDFLibrary&) = delete;
    TPDFLibrary& operator=(const TPDFLibrary&) = delete;

    int32_t ErrorCode() const;
    int32_t LoadFromFile(const std::u16string& path, const std::u16string& password);
    // LoadFromFile for a document that is only read, never edited or saved: its pages are read
    // as they stand, without the content stream of their own an edit draws into.
    int32_t LoadFromFileForReading(const std::u16string& path, const std::u16string& password);
    int32_t SaveToFile(const std::u16string& path);
    // Saves by appending the selected document's edits to its file as an update, so that the
    // bytes already there (and every signature over them) stay as they are; to another path,
    // the source's bytes are written there followed by the update (incremental_operations.cpp).
    int32_t SaveIncrementalToFile(const std::u16string& path);
    std::u16string GetInformation(int32_t key);
    int32_t SetInformation(int32_t key, const std::u16string& text);
    // Removes the selected document's information entries and XMP metadata; the next save
    // then adds no modification date and no packet (strip_operations.cpp).
    int32_t StripMetadata();
    int32_t SetLengthUnit(int32_t unit);
    double PageWidth();
    double PageHeight();
    int32_t GetPageLayout();
    int32_t GetPageMode();
    int32_t GetViewerPreference(int32_t option);
    int32_t SelectDocument(int32_t handle);
    int32_t SelectPage(int32_t page);
    int32_t QuickOpenFile(const std::u16string& path, const std::u16string& password);
    std::u16string QuickGetInformation(int32_t handle, int32_t key);
    int32_t QuickCloseFile(int32_t handle);
    // True when the selected document's XMP packet could not be read: saving leaves it as it
    // was, while the information dictionary is still saved.
    bool XMPMetadataKept() const;
    // Why the last SaveToFile failed: a SaveFailure code (library_codes.h), kNone after a
    // success; and the same as an English phrase for a message ("the file is read-only (no
    // write permission)", "No space left on device" ...).
    int32_t SaveFailure() const;
    std::u16string SaveFailureText() const;
    // Whether SaveToFile replaces a target the user has no write permission for (true, the
    // default) or fails with SaveFailureReason::kReadOnly, so that a face can ask first.
    void SetOverwriteReadOnly(bool overwrite);
    // Told while a save of this instance waits for another save of its file, and asked whether
    // to give up the wait (save_watcher.h); nullptr (the default) waits until the file is
    // free or a stop signal arrives. Not owned: it must outlive the saves.
    void SetSaveWatcher(TSaveWatcher* watcher);
    // What loading the selected document repaired in its file, one short English sentence
    // each (at most 100, then "and N more repairs"); empty for a sound file.
    std::vector<std::u16string> GetRepairs() const;

    // While end >= 0, LoadFromFile, LoadFromFileForReading and QuickOpenFile read every file as
    // if it ended after end bytes: the file as it was at the revision that ends there. -1 (the
    // default) reads files whole.
    void SetReadEnd(int64_t end);
    // Reads the revisions of the file, oldest first, with what each changed; only the
    // cross-reference sections and the objects that changed are read (revision_operations.cpp).
    // 1 when read: a chain that breaks still gives the revisions it reaches, and
    // GetRevisionDamage says where it breaks. 0 with ErrorCode kErrorNotLoadable (missing,
    // unreadable, no %PDF- header) or kErrorPassword.
    int32_t ReadRevisions(const std::u16string& path, const std::u16string& password);
    std::vector<TPDFRevision> GetRevisions() const;
    // Why the chain of the file ReadRevisions read breaks, one English sentence each; empty for
    // a sound chain.
    std::vector<std::u16string> GetRevisionDamage() const;
    // Keeps revisions 1 to number of the file ReadRevisions read, which must be unchanged
    // since: the file is cut to that revision's end and flushed, under the lock and with the
    // signals of a save (SetOverwriteReadOnly applies). With outPath, those bytes are written
    // there as a save writes a file, and the file stays as it is. 1 when done; 0 with
    // ErrorCode kErrorSaveFailed and SaveFailure set.
    int32_t RevertToRevision(int32_t number, const std::u16string& outPath);

  private:
    // Reads facts of the selected document that these operations do not give
    // (document_facts.h).
    friend struct TPDFLibraryAccess;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace tallowin
