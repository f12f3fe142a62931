/*
 * Loads a file, lets ChooseSave decide how a signed file may be saved, runs a caller's edit on the
 * loaded engine and then saves to the target or in place, folding each outcome into a TEditResult.
 * SetStrings and StripMetadata are edits handed to EditFile as lambdas; each returns a TEditStep
 * whose refusal stops the save and whose note and said text join the result. The order is fixed:
 * load, choose, edit, save. ClassifyOpenFailure turns the engine's error code after a failed load
 * into a TFactsFailure, putting the handler's name or the system's reason in its out-parameter.
 */
#include "facts/file_edits.h"

#include "facts/edit_session.h"

#include "facts/archival_rules.h"

#include <functional>

#include "engine/api/library_codes.h"
#include "engine/api/pdf_library.h"
#include "engine/api/security_handler_name.h"
#include "engine/api/text_codec.h"
#include "facts/save_failure.h"
#include "facts/unreadable_file.h"
#include "facts/utf_text.h"

namespace tallowin::facts {

// Row k pairs with TEditStrings::values[k], so this order and the order of those values must stay
// the same.
const TStringField kStringFields[kStringFieldCount] = {
    {"title", InformationKey::kTitle, "Title"},
    {"subject", InformationKey::kSubject, "Subject"},
    {"author", InformationKey::kAuthor, "Author"},
    {"keywords", InformationKey::kKeywords, "Keywords"},
    {"creator", InformationKey::kCreator, "Creator"},
    {"producer", InformationKey::kProducer, "Producer"},
};

TEditResult EditFile(const std::u16string& path, const std::u16string& target,
                     const std::u16string& password, const TSaveRequest& request,
                     const std::function<TEditStep(TPDFLibrary&)>& edit) {
    TEditResult result;
    TPDFLibrary library;
    // A read-only target is overwritten unless the request keeps it, and force overrides that:
    // keepReadOnly true with force false gives false, while any other pair gives true.
    library.SetOverwriteReadOnly(!request.keepReadOnly || request.force);
    library.SetSaveWatcher(request.watcher);
    if (library.LoadFromFile(path, password) != 1) {
        result.failure = ClassifyOpenFailure(path, library.ErrorCode(), result.reason);
        return result;
    }
    // A signed file is appended to, or refused, before anything changes.
    const TSaveChoice choice = ChooseSave(library, request);
    if (choice.refused) {
        result.saveFailed = true;
        result.saveReason = choice.refusal;
        return result;
    }
    // An empty target means the edit is written back over the file it was read from.
    const std::u16string& written = target.empty() ? path : target;
    const TEditStep step = edit(library);
    // A refused edit returns before SaveAsChosen runs, so no file is written and invalidEdit tells
    // the caller why.
    if (!step.refusal.empty()) {
        result.saveFailed = true;
        result.saveReason = step.refusal;
        result.invalidEdit = step.invalidEdit;
        return result;
    }
    // Nothing changed and the file is its own target: it stays as it is, byte for byte.
    if (!step.changed && target.empty()) {
        result.xmpKept = library.XMPMetadataKept();
        return result;
    }
    // On failure, readOnly is set only when the engine names missing write permission as the
    // reason.
    if (SaveAsChosen(library, choice, written) != 1) {
        result.saveFailed = true;
        result.saveReason = facts::SaveFailureReason(library);
        result.readOnly = library.SaveFailure() == tallowin::SaveFailureReason::kReadOnly;
        return result;
    }
    result.note = choice.note;
    // The save choice's note comes first: "A" and "B" give "A; B", while an empty choice note
    // gives just "B".
    if (!step.note.empty()) result.note += (result.note.empty() ? "" : "; ") + step.note;
    result.said = step.said;
    result.xmpKept = library.XMPMetadataKept();
    return result;
}

TEditResult SetStrings(const std::u16string& path, const std::u16string& target,
                       const std::u16string& password, const TStringEdits& edits,
                       const TSaveRequest& request) {
    return EditFile(path, target, password, request, [&](TPDFLibrary& library) {
        TEditStep step;
        // The claim note is worked out from the claims the file makes before any string changes.
        step.note = ClaimNoteBefore(library, ReadClaims(library));
        for (size_t k = 0; k < kStringFieldCount; ++k) {
            if (edits.values[k]) library.SetInformation(kStringFields[k].key, *edits.values[k]);
        }
        return step;
    });
}

TEditResult StripMetadata(const std::u16string& path, const std::u16string& target,
                          const std::u16string& password, TSaveRequest request) {
    // The request is a copy, so marking it as a strip leaves the caller's request as it was.
    request.strip = true;
    return EditFile(path, target, password, request, [](TPDFLibrary& library) {
        TEditStep step;
        // A file that claims a standard keeps what the claim needs: the identification, the
        // descriptions its schemas still need, the entries PDF/X requires.
        if (!StripMetadataForClaims(library, step.said))
            step.refusal = "the metadata could not be removed";
        return step;
    });
}

TFactsFailure ClassifyOpenFailure(const std::u16string& path, int32_t errorCode,
                                  std::string& reason) {
    // Cleared first, so only the cases below that set a reason leave any text.
    reason.clear();
    switch (errorCode) {
        case kErrorPassword: {
            std::string handler = SecurityHandlerName(path);
            // An empty handler name or "Standard" means an ordinary wrong or missing password.
            if (!handler.empty() && handler != "Standard") {
                reason = std::move(handler);
                return TFactsFailure::OtherSecurityHandler;
            }
            return TFactsFailure::Password;
        }
        case kErrorNoStructure:
            return TFactsFailure::NotPdf;
        case kErrorNotLoadable:
            return ClassifyUnreadable(path, reason);
        default:
            // Unknown code 42, for example, gives NotPdf with the reason "engine error 42".
            reason = "engine error " + std::to_string(errorCode);
            return TFactsFailure::NotPdf;
    }
}

}  // namespace tallowin::facts
