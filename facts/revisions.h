// The revisions of one file (each write of it that ends in "%%EOF"), the facts of an earlier
// one, and taking updates back: one path for the window, the command line and the module.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/api/revision_facts.h"
#include "facts/file_facts.h"
#include "facts/info_json.h"

namespace tallowin::facts {

struct TRevisionList {
    // Why the file could not be read (None when it was); reason as in TFactsResult.
    TFactsFailure failure = TFactsFailure::None;
    std::string reason;
    std::u16string password;
    // Oldest first; the last may be incomplete (an append that was interrupted).
    std::vector<TPDFRevision> revisions;
    // Where the chain of cross-reference sections breaks, one sentence each.
    std::vector<std::u16string> damage;
};

// Asks for a password as GatherFileFacts does while the password keeps the file shut.
TRevisionList ListRevisions(const std::u16string& path, const std::u16string& firstPassword,
                            const TPasswordRequest& askPassword = {});

// The end of revision number of the file, for reading the file as it was then. nullopt with
// failure set when the file cannot be read, and with failure None when it has no such
// revision (count then holds how many it has).
std::optional<int64_t> RevisionEnd(const std::u16string& path, const std::u16string& password,
                                   int32_t number, TFactsFailure& failure, std::string& reason,
                                   int32_t& count);

// One line of what a revision changed: "information: Title, ModDate; XMP; objects added
// 12-14, changed 1, 3, freed 9" (numbers in runs).
std::string RevisionChangesText(const TPDFRevision& revision);

// {"file": ..., "revisions": [...], "damage": [...]} (file as info --json writes it, with
// file_bytes for a name that is not UTF-8); each revision with number, end, size, xref,
// incomplete, added, changed, freed, changes, signatures, mod_date and producer.
TJson RevisionsJson(const std::string& fileNameBytes, const TRevisionList& list);

enum class TRevertOutcome {
    Done,
    // The file could not be read (failure and reason say why).
    Unreadable,
    // No revision of that number, or none to keep (number 0): wrong usage.
    NoSuchRevision,
    OneRevision,
    // Its chain of cross-reference sections is damaged (message names where).
    Damaged,
    // Taking the revisions back would remove these signatures; refused without force.
    RemovesSignatures,
    // The write itself failed (message says why; readOnly when the file has no write
    // permission and force was not given).
    SaveFailed,
};

struct TRevertRequest {
    // Revisions kept: 1 to to; nullopt keeps all but the last.
    std::optional<int32_t> to;
    // Where the kept bytes go; empty cuts the file itself.
    std::u16string out;
    bool force = false;
    std::u16string password;
};

struct TRevertResult {
    TRevertOutcome outcome = TRevertOutcome::Done;
    TFactsFailure failure = TFactsFailure::None;
    std::string reason;
    // Damaged and SaveFailed: why, in words; RemovesSignatures: the signatures' names.
    std::string message;
    std::vector<std::u16string> signatures;
    bool readOnly = false;
    int32_t count = 0;
    int32_t kept = 0;
    int64_t end = 0;
};

TRevertResult RevertRevisions(const std::u16string& path, const TRevertRequest& request);

// The message a face shows for a refused or failed revert (empty for Done and Unreadable):
// "has one revision", "no revision 7 (it has 3)", "would remove the signature Approval (give
// --force to revert anyway)" ...; forceHint names how the face forces it.
std::string RevertFailureText(const TRevertResult& result, const std::string& forceHint);

}  // namespace tallowin::facts
