/*
 * Decides how a save is written, then writes it. ChooseSave turns the loaded document's signature
 * facts and the user's flags into a TSaveChoice. That choice is either refused with a reason, or
 * says whether to append an update or rewrite the file, plus a note for the user. The library
 * overload reads those facts from the selected document first. SaveAsChosen then picks the
 * engine's incremental or full save by the choice's incremental flag, and the text helpers supply
 * the shared wording.
 */
#include "facts/save_choice.h"

#include "engine/api/document_facts.h"
#include "engine/api/pdf_library.h"

namespace tallowin::facts {

namespace {

// Called only for a signed state. Signatures are named first, then certification, and the
// usage-rights wording covers a signed state whose signature and certification counts are both
// zero.
std::string SignedWhat(const TSignedState& state) {
    if (state.signatures > 0) return "the file is signed (" + SignatureCountText(state.signatures) + ")";
    if (state.certification > 0) return "the file is certified";
    return "the file carries usage rights that hold only while their signature is valid";
}

}  // namespace

std::string SignatureCountText(int32_t signatures) {
    return std::to_string(signatures) + (signatures == 1 ? " signature" : " signatures");
}

std::string CertificationText(int32_t level) {
    switch (level) {
        case 1:
            return "no changes allowed";
        case 2:
            return "form filling and signing allowed";
        case 3:
            return "form filling, signing and annotations allowed";
        default:
            return {};
    }
}

// Level 1 has its own sentence. Any other level gets the level-2 wording when it is 2 and the
// level-3 wording otherwise.
std::string CertificationLimitText(int32_t level) {
    if (level == 1) return "the file is certified and its signer allowed no changes";
    return "the file is certified at level " + std::to_string(level) + ", which allows " +
           (level == 2 ? "filling in forms and signing" : "filling in forms, signing and annotations") +
           " but no change of the document information";
}

TSaveChoice ChooseSave(const TSignedState& state, const TSaveRequest& request) {
    TSaveChoice choice;
    // Breaking signatures wins over every other flag: the choice stays a full rewrite, and
    // certification and force are never looked at.
    if (request.breakSignatures) {
        if (state.isSigned) {
            choice.note = SignedWhat(state) +
                          ": saved in full, so its signatures are no longer valid";
        }
        return choice;
    }
    // Example: a signed state with 2 signatures and a strip without --incremental is refused with
    // "the file is signed (2 signatures): removing the old values would break its signatures
    // (...)".
    if (request.strip && state.isSigned && !request.incremental) {
        choice.refused = true;
        choice.refusal = SignedWhat(state) +
                         ": removing the old values would break its signatures (--incremental "
                         "keeps them valid and the old values readable in the signed revision; "
                         "--break-signatures removes them and breaks the signatures)";
        return choice;
    }
    // From here a signed file is always appended to, since a full rewrite would leave its
    // signatures invalid.
    choice.incremental = state.isSigned || request.incremental;
    if (state.certification > 0) {
        // No level allows a change of the document's information: level 2 permits filling in
        // forms and signing, level 3 also annotations, and validators report anything else.
        const std::string limit = CertificationLimitText(state.certification);
        if (!request.force) {
            choice.refused = true;
            choice.refusal = limit +
                             " (--force appends the change anyway; the signature stays valid, "
                             "but validators will report the change)";
            return choice;
        }
        choice.note = limit + ": the change is appended, and validators will report it";
    }
    // Example: a signed file certified at level 2, stripped with --force, gets the limit text,
    // then "; the old values stay readable in the signed revision of the file".
    if (request.strip && choice.incremental) {
        const std::string revision = state.isSigned ? "the signed revision" : "the earlier revision";
        choice.note += std::string(choice.note.empty() ? "" : "; ") +
                       "the old values stay readable in " + revision + " of the file";
    }
    return choice;
}

TSaveChoice ChooseSave(TPDFLibrary& library, const TSaveRequest& request) {
    const TDocumentFacts facts = SelectedDocumentFacts(library);
    return ChooseSave(TSignedState{facts.signatures, facts.certification, facts.Signed()}, request);
}

int32_t SaveAsChosen(TPDFLibrary& library, const TSaveChoice& choice, const std::u16string& target) {
    return choice.incremental ? library.SaveIncrementalToFile(target) : library.SaveToFile(target);
}

}  // namespace tallowin::facts
