/*
 * Turns an edit's result into a TSaveOutcome and its message text, words the reasons a file cannot
 * be read, and asks the yes/no questions before a save. OutcomeOf puts a read failure, reported
 * against the source, ahead of a save failure, reported against the target. AskBeforeSaving asks
 * about a read-only target first and about certification second. A No, or a Cancel raised by
 * AskYesNo, ends the action through EAbortSilently. A Yes to the certification question sets
 * force.
 */
#include "app/save_outcome.h"

#include "app/frm_Main.h"
#include "app/read_only_file.h"
#include "app/untCommon.h"
#include "facts/unreadable_file.h"
#include "facts/utf_text.h"

namespace tallowin::app {

namespace {

std::string QuotedName(const std::u16string& path) {
    std::string name = "\"";
    // Only the file name goes in the quotes: "/a/b/x.pdf" gives "x.pdf" with its quotes.
    name += ToPath(path).filename().string();
    name += '"';
    return name;
}

// What the signer allowed, asked before a change it did not allow.
std::string CertifiedQuestion(int32_t certification) {
    // Level 1 has its own question; any other level is named by CertificationText and its number,
    // as in "(level 2)".
    if (certification == 1) return TfrmMainTexts::NoChangesQuestion;
    return TfrmMainTexts::LimitedChangesBefore + CertificationText(certification) +
           " (level " + std::to_string(certification) + ")" + TfrmMainTexts::LimitedChangesAfter;
}

}  // namespace

TSaveOutcome OutcomeOf(const TEditResult& result, const std::u16string& source,
                       const std::u16string& target) {
    TSaveOutcome outcome;
    // A read failure decides the outcome, and saved stays false.
    if (result.failure != TFactsFailure::None) {
        outcome.path = source;
        outcome.reason = result.failure == TFactsFailure::Password
                             ? "wrong password"
                             : UnreadableReason(result.failure, result.reason);
        return outcome;
    }
    outcome.saved = !result.saveFailed;
    if (!outcome.saved) {
        outcome.path = target;
        outcome.reason = result.saveReason;
    }
    return outcome;
}

std::string SaveResultText(const TSaveOutcome& outcome) {
    if (outcome.saved) return TfrmMainTexts::Saved;
    // The words stay; the second line says why, of which file, as the tools say it.
    return std::string(TfrmMainTexts::SaveFailed) + "\n" + ToUtf8(outcome.path) + ": " +
           outcome.reason;
}

// None and Cancelled both give empty text. A handler equal to kCertificateSecurityHandler gets its
// own wording; any other is named by its reason text.
std::string ReadFailureReason(TFactsFailure failure, const std::string& reason) {
    switch (failure) {
        case TFactsFailure::None:
        case TFactsFailure::Cancelled:
            return {};
        case TFactsFailure::Password:
            return "wrong password";
        case TFactsFailure::OtherSecurityHandler:
            if (reason == kCertificateSecurityHandler)
                return "encrypted for certificates, which Tallowin cannot open";
            return "encrypted with the security handler " + reason + ", which Tallowin cannot open";
        default:
            return UnreadableReason(failure, reason);
    }
}

TSaveRequest AskBeforeSaving(const std::u16string& source, const std::u16string& target,
                             int32_t certification) {
    if (IsReadOnlyFile(target) &&
        !AskYesNo(QuotedName(target) + TfrmMainTexts::ReadOnlyQuestion, TfrmMainTexts::Caption))
        throw EAbortSilently();
    TSaveRequest request;
    if (certification > 0) {
        if (!AskYesNo(QuotedName(source) + CertifiedQuestion(certification),
                      TfrmMainTexts::Caption))
            throw EAbortSilently();
        // Set only after the user has said Yes to changing a certified file.
        request.force = true;
    }
    return request;
}

}  // namespace tallowin::app
