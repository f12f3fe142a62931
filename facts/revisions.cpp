/*
 * Reads the revision chain of one file through a TPDFLibrary and turns it into a list, an end
 * offset, change text, JSON or a revert. ReadInto is the only reader. ListRevisions and
 * RevisionEnd reach it through a library that lives only for that call. RevertRevisions keeps its
 * library for RevertToRevision after the read. A revert is checked in a fixed order: readable,
 * revision number in range, chain undamaged, more than one revision, no signatures lost without
 * force. RevertFailureText turns each refusal into the message a face shows.
 */
#include "facts/revisions.h"

#include <nlohmann/json.hpp>

#include "engine/api/library_codes.h"
#include "engine/api/pdf_library.h"
#include "facts/file_edits.h"
#include "facts/file_name_json.h"
#include "facts/utf_text.h"

namespace tallowin::facts {

namespace {

// Reads the revisions into library, asking for a password while the password keeps the
// file shut.
TRevisionList ReadInto(TPDFLibrary& library, const std::u16string& path,
                       const std::u16string& firstPassword, const TPasswordRequest& askPassword) {
    TRevisionList list;
    std::u16string password = firstPassword;
    // ReadRevisions returns 1 on success. A failure is asked about again only when it is a
    // Password failure and a callback exists. Each typed password replaces the last one, and the
    // loop repeats until the file opens or the callback gives nothing, which becomes Cancelled.
    while (library.ReadRevisions(path, password) != 1) {
        list.failure = ClassifyOpenFailure(path, library.ErrorCode(), list.reason);
        if (list.failure != TFactsFailure::Password || !askPassword) return list;
        const auto typed = askPassword(path);
        if (!typed) {
            list.failure = TFactsFailure::Cancelled;
            return list;
        }
        password = *typed;
    }
    // Earlier wrong passwords left failure at Password and a reason behind, so both are reset once
    // the file opens.
    list.failure = TFactsFailure::None;
    list.reason.clear();
    // The password that actually opened the file, so a caller can reuse it.
    list.password = password;
    list.revisions = library.GetRevisions();
    list.damage = library.GetRevisionDamage();
    return list;
}

// "1-3, 7": the numbers, sorted, in runs.
std::string NumberRuns(const std::vector<int32_t>& numbers) {
    std::string text;
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
        if (!text.empty()) text += ", ";
        text += std::to_string(numbers[i]);
        if (j > i) text += "-" + std::to_string(numbers[j]);
        i = j + 1;
    }
    return text;
}

TJson Texts(const std::vector<std::u16string>& texts) {
    TJson array = TJson::array();
    for (const std::u16string& text : texts) array.push_back(ToUtf8(text));
    return array;
}

TJson OptionalText(const std::u16string& text) {
    // An empty text becomes null rather than "", so a missing mod_date or producer reads as null.
    return text.empty() ? TJson(nullptr) : TJson(ToUtf8(text));
}

std::string JoinNames(const std::vector<std::u16string>& names) {
    std::string text;
    for (const std::u16string& name : names) text += (text.empty() ? "" : ", ") + ToUtf8(name);
    return text;
}

}  // namespace

TRevisionList ListRevisions(const std::u16string& path, const std::u16string& firstPassword,
                            const TPasswordRequest& askPassword) {
    TPDFLibrary library;
    return ReadInto(library, path, firstPassword, askPassword);
}

std::optional<int64_t> RevisionEnd(const std::u16string& path, const std::u16string& password,
                                   int32_t number, TFactsFailure& failure, std::string& reason,
                                   int32_t& count) {
    // A number outside 1 to count gives nullopt with failure None. For example, number 4 of a file
    // with 3 revisions leaves count at 3.
    const TRevisionList list = ListRevisions(path, password);
    failure = list.failure;
    reason = list.reason;
    count = static_cast<int32_t>(list.revisions.size());
    if (failure != TFactsFailure::None || number < 1 || number > count) return std::nullopt;
    return list.revisions[static_cast<size_t>(number - 1)].end;
}

std::string RevisionChangesText(const TPDFRevision& revision) {
    std::string text;
    // Empty parts are skipped, so no stray "; " appears.
    auto add = [&text](const std::string& part) {
        if (!part.empty()) text += (text.empty() ? "" : "; ") + part;
    };
    for (const std::u16string& change : revision.changes) add(ToUtf8(change));
    std::string objects;
    // Only non-empty lists are written, and the first one starts with "objects ". For example,
    // added {12, 13, 14}, changed {1, 3}, freed {9} gives "objects added 12-14, changed 1, 3,
    // freed 9".
    for (const auto& [word, numbers] :
         {std::pair{"added ", &revision.added}, std::pair{"changed ", &revision.changed},
          std::pair{"freed ", &revision.freed}}) {
        if (numbers->empty()) continue;
        objects += (objects.empty() ? "objects " : ", ") + std::string(word) + NumberRuns(*numbers);
    }
    add(objects);
    return text;
}

TJson RevisionsJson(const std::string& fileNameBytes, const TRevisionList& list) {
    TJson revisions = TJson::array();
    for (const TPDFRevision& revision : list.revisions) {
        revisions.push_back({
            {"number", revision.number},
            {"end", revision.end},
            {"size", revision.size},
            {"xref", revision.xref.empty() ? TJson(nullptr) : TJson(revision.xref)},
            {"incomplete", revision.incomplete},
            {"added", revision.added},
            {"changed", revision.changed},
            {"freed", revision.freed},
            {"changes", Texts(revision.changes)},
            {"signatures", Texts(revision.signatures)},
            {"mod_date", OptionalText(revision.modDate)},
            {"producer", OptionalText(revision.producer)},
        });
    }
    TJson object = TJson::object();
    // TJson keeps insertion order, so the file name members come before "revisions" and "damage".
    PutFileName(object, fileNameBytes);
    object["revisions"] = std::move(revisions);
    object["damage"] = Texts(list.damage);
    return object;
}

TRevertResult RevertRevisions(const std::u16string& path, const TRevertRequest& request) {
    TRevertResult result;
    TPDFLibrary library;
    // No password callback is passed, so a file that request.password does not open ends as
    // Unreadable.
    const TRevisionList list = ReadInto(library, path, request.password, {});
    if (list.failure != TFactsFailure::None) {
        result.outcome = TRevertOutcome::Unreadable;
        result.failure = list.failure;
        result.reason = list.reason;
        return result;
    }
    result.count = static_cast<int32_t>(list.revisions.size());
    // Without to, the last revision is dropped: 3 revisions keep 2. With one or no revision, kept
    // falls to 0 or -1, but the range check is skipped and the one-revision check below refuses
    // it.
    const int32_t kept = request.to.value_or(result.count - 1);
    result.kept = kept;
    if (request.to && (kept < 1 || kept > result.count)) {
        result.outcome = TRevertOutcome::NoSuchRevision;
        return result;
    }
    // Damage is tested before the revision count, so a damaged file is reported as Damaged even
    // when it has one revision.
    if (!list.damage.empty()) {
        result.outcome = TRevertOutcome::Damaged;
        result.message = ToUtf8(list.damage.front());
        return result;
    }
    if (result.count <= 1) {
        result.outcome = TRevertOutcome::OneRevision;
        return result;
    }
    // Indexes kept to count-1 are revisions kept+1 to count, the ones taken back. For example,
    // with 4 revisions and kept 2, revisions 3 and 4 give their signatures.
    for (int32_t i = kept; i < result.count; ++i) {
        const auto& names = list.revisions[static_cast<size_t>(i)].signatures;
        result.signatures.insert(result.signatures.end(), names.begin(), names.end());
    }
    if (!result.signatures.empty() && !request.force) {
        result.outcome = TRevertOutcome::RemovesSignatures;
        return result;
    }
    result.end = list.revisions[static_cast<size_t>(kept - 1)].end;
    // Keeping every revision cuts nothing; a copy to another file is still written.
    if (kept == result.count && request.out.empty()) return result;
    // force also lets a read-only file be overwritten. Without it, a read-only failure sets
    // readOnly so the message can name forceHint.
    library.SetOverwriteReadOnly(request.force);
    if (library.RevertToRevision(kept, request.out) != 1) {
        result.outcome = TRevertOutcome::SaveFailed;
        result.readOnly = library.SaveFailure() == SaveFailureReason::kReadOnly;
        result.message = ToUtf8(library.SaveFailureText());
    }
    return result;
}

std::string RevertFailureText(const TRevertResult& result, const std::string& forceHint) {
    switch (result.outcome) {
        case TRevertOutcome::Done:
        case TRevertOutcome::Unreadable:
            return {};
        case TRevertOutcome::NoSuchRevision:
            return "no revision " + std::to_string(result.kept) + " to revert to (it has " +
                   std::to_string(result.count) + (result.count == 1 ? " revision)" : " revisions)");
        case TRevertOutcome::OneRevision:
            return "has one revision: there is no update to take back";
        case TRevertOutcome::Damaged:
            return "its chain of revisions is damaged (" + result.message + "): not reverted";
        case TRevertOutcome::RemovesSignatures:
            return std::string(result.signatures.size() == 1 ? "would remove the signature "
                                                             : "would remove the signatures ") +
                   JoinNames(result.signatures) + " (" + forceHint + " to revert anyway)";
        case TRevertOutcome::SaveFailed:
            return result.readOnly ? "read-only (" + forceHint + " to revert anyway)"
                                   : "revert failed: " + result.message;
    }
    // Reached only for a value outside the enumeration, which gives no message.
    return {};
}

}  // namespace tallowin::facts
