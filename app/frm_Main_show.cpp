// Showing a file: its facts gathered on the shared path (file_facts.h), mapped to the fields.
#include "app/busy_scope.h"
#include "app/frm_Main.h"
#include "app/untCommon.h"
#include "facts/display_texts.h"
#include "facts/file_facts.h"
#include "facts/hidden_metadata.h"
#include "facts/revisions.h"
#include "facts/save_choice.h"
#include "facts/utf_text.h"

namespace tallowin::app {

namespace {

// Converts the path to UTF-8 and wraps it in double quotes, so C:\a.pdf becomes "C:\a.pdf" at the
// start of each failure message.
std::string Quoted(const std::u16string& path) {
    std::string text = "\"";
    text += ToUtf8(path);
    text += '"';
    return text;
}

// The message for a file that cannot be shown; empty when the user cancelled.
std::string FailureText(const std::u16string& path, const TFactsResult& result) {
    // None, Cancelled and Password give an empty text: ShowFileInfo then shows no box but still
    // aborts silently.
    switch (result.failure) {
        case TFactsFailure::None:
        case TFactsFailure::Cancelled:
        case TFactsFailure::Password:
            return {};
        case TFactsFailure::NotFound:
            return Quoted(path) + " does not exist.";
        case TFactsFailure::CannotRead:
            return Quoted(path) + " cannot be read: " + result.reason + ".";
        case TFactsFailure::Folder:
            return Quoted(path) + " cannot be read: Is a directory.";
        case TFactsFailure::NotPdf:
            return Quoted(path) + " is not a PDF file, or it is too damaged to be read.";
        case TFactsFailure::OtherSecurityHandler:
            // The certificate handler gets its own wording; any other handler is named by the
            // reason text itself.
            if (result.reason == kCertificateSecurityHandler)
                return Quoted(path) + " is encrypted for certificates, which Tallowin cannot open.";
            return Quoted(path) + " is encrypted with the security handler " + result.reason +
                   ", which Tallowin cannot open.";
    }
    // Reached only for a failure value outside the cases listed above.
    return {};
}

// What a signed file holds, as one line; empty for a file without signatures.
std::u16string SignaturesText(const TFileFacts& facts) {
    if (!facts.isSigned) return {};
    std::string text;
    // The signature count comes first and the certification level follows after ", ". For two
    // signatures and certification level 1 the line is "Signed: ..., Certified: ..." followed by
    // SignedAfter.
    if (facts.signatures > 0) text = TfrmMainTexts::SignedBefore + SignatureCountText(facts.signatures);
    if (facts.certification > 0) {
        if (!text.empty()) text += ", ";
        text += TfrmMainTexts::CertifiedBefore + CertificationText(facts.certification);
    }
    // A signed file with no counted signatures and no certification is taken to carry only usage
    // rights.
    if (text.empty()) text = "Usage rights signed";
    return ToUtf16(text + TfrmMainTexts::SignedAfter);
}

// The repairs made while reading a damaged file, as one line; empty for a sound file.
std::u16string RepairsText(const std::vector<std::u16string>& repairs) {
    // Repairs are joined with "; " between the prefix and the closing sentence.
    if (repairs.empty()) return {};
    std::u16string text = ToUtf16(TfrmMainTexts::RepairsBefore);
    for (size_t i = 0; i < repairs.size(); ++i) {
        if (i > 0) text += u"; ";
        text += repairs[i];
    }
    return text + ToUtf16(TfrmMainTexts::RepairsAfter);
}

}  // namespace

void TfrmMain::ShowFileInfo(const std::u16string& path, const std::u16string& firstPassword) {
    // The password is cleared first, so only a password typed at the prompt or the one the facts
    // accepted is left. On failure OpenAsCurrent restores the earlier one.
    currentPassword_.clear();
    TFactsResult result;
    {
        TBusyScope busy(view_);
        // A password given before (the one a save used) that fails now counts as rejected.
        bool rejected = !firstPassword.empty();
        result = GatherFileFacts(path, firstPassword, [&](const std::u16string& file) {
            // The busy cursor is off while the user types and back on while reading goes on.
            view_.SetBusy(false);
            const auto typed = view_.RunPasswordPrompt(file, rejected);
            view_.SetBusy(true);
            // Save aims at the file with the password last typed, whatever becomes of it.
            if (typed) currentPassword_ = *typed;
            rejected = true;
            return typed;
        });
    }
    if (result.failure != TFactsFailure::None) {
        if (const std::string text = FailureText(path, result); !text.empty())
            ShowMessageBox(text, kMessageError);
        // Thrown after any message box; OpenAsCurrent catches it to restore the previous file name
        // and password, then rethrows.
        throw EAbortSilently();
    }
    // On success the password the facts layer accepted replaces whatever the prompt stored.
    currentPassword_ = result.password;

    // Fields are reset before ShowFacts, so a fact the file lacks (no size, no page count) keeps
    // the not-available text.
    ResetFields();
    view_.SetText(TControl::Edit1, path);
    ShowFacts(result.facts);
    currentCertification_ = result.facts.certification;
    // Conformance, signatures, repairs and hidden metadata are collected into one label text, with
    // a newline only between two non-empty parts.
    std::u16string repairs;
    if (!result.facts.conformance.empty())
        repairs = ToUtf16(TfrmMainTexts::ConformanceBefore +
                          ConformanceText(result.facts.conformance));
    if (const std::u16string signatures = SignaturesText(result.facts); !signatures.empty())
        repairs += (repairs.empty() ? u"" : u"\n") + signatures;
    const std::u16string repaired = RepairsText(result.facts.repairs);
    if (!repairs.empty() && !repaired.empty()) repairs += u"\n";
    repairs += repaired;
    // Metadata kept elsewhere in the file: the /ID, which nearly every file has, does not
    // count.
    std::string hidden;
    {
        TBusyScope busy(view_);
        // Reading the hidden metadata runs under its own busy scope, with the password just
        // accepted.
        hidden = HiddenPlacesText(CountedHiddenPlaces(ReadHiddenMetadata(path, currentPassword_).places));
    }
    if (!repairs.empty() && !hidden.empty()) repairs += u"\n";
    repairs += ToUtf16(hidden);
    view_.SetText(TControl::labRepairs, repairs);
    view_.SetVisible(TControl::labRepairs, !repairs.empty());
    // Only the cross-reference sections are read for the count.
    const size_t revisions = facts::ListRevisions(path, currentPassword_).revisions.size();
    // A file with a single revision (no appended update) gets an empty, hidden label. Three
    // revisions give "Revisions: 3".
    view_.SetText(TControl::labRevisions,
                  revisions > 1 ? ToUtf16(TfrmMainTexts::RevisionsBefore + std::to_string(revisions))
                                : std::u16string());
    view_.SetVisible(TControl::labRevisions, revisions > 1);
    // Must come after every information field is filled, because HasUnsavedEdits compares the
    // edits with what is remembered here. It also refreshes the caption.
    RememberShownInfo();
    view_.FocusControl(TControl::Edit2);
    // Last, so that drawing the page never holds up the facts.
    view_.ShowPageThumbnail(path, currentPassword_);
}

// Clears everything a previous file left: empty edits, not-available labels and no thumbnail.
void TfrmMain::ResetFields() {
    const std::u16string notAvailable = ToUtf16(kNotAvailable);
    view_.SetText(TControl::Edit1, notAvailable);
    for (TControl edit : {TControl::Edit2, TControl::Edit3, TControl::Edit4, TControl::Edit5,
                          TControl::Edit6, TControl::Edit7, TControl::Edit8})
        view_.SetText(edit, u"");
    for (TControl label : {TControl::Label21, TControl::Label22, TControl::Label12,
                           TControl::Label14, TControl::Label16, TControl::Label18})
        view_.SetText(label, notAvailable);
    view_.ClearPageThumbnail();
}

void TfrmMain::ShowFacts(const TFileFacts& facts) {
    const std::pair<TControl, const std::u16string*> edits[] = {
        {TControl::Edit2, &facts.title},   {TControl::Edit3, &facts.subject},
        {TControl::Edit4, &facts.author},  {TControl::Edit5, &facts.keywords},
        {TControl::Edit6, &facts.creator}, {TControl::Edit7, &facts.producer},
        {TControl::Edit8, &facts.version}};
    // Edit8 shows the PDF version but is not among the six saved fields.
    for (const auto& [edit, text] : edits) view_.SetText(edit, *text);

    view_.SetText(TControl::Label21, PdfDateText(facts.created));
    view_.SetText(TControl::Label22, PdfDateText(facts.modified));
    // File size and page count are optional; when either is absent its label keeps the reset text.
    if (facts.fileSize) SetText(TControl::Label12, FileSizeText(*facts.fileSize, numberFormat_));
    if (facts.pages) SetText(TControl::Label14, PageCountText(std::to_string(*facts.pages)));
    SetText(TControl::Label18,
            EncryptionText(facts.encryptionState, facts.encryptionCode, facts.keyLength));
    SetText(TControl::Label16, PaperSizeText(facts.pageWidth, facts.pageHeight, numberFormat_));

    const TControl layoutControls[] = {
        TControl::CheckBox1, TControl::CheckBox2, TControl::CheckBox3, TControl::CheckBox4,
        TControl::CheckBox5, TControl::CheckBox6, TControl::ComboBox1, TControl::ComboBox2};
    // Filling the controls must not look like the user touching them.
    for (TControl control : layoutControls) view_.SetHandlerAttached(control, false);

    // Each check box maps to one viewer preference flag that the facts record holds.
    const std::pair<TControl, TViewerPreference> boxes[] = {
        {TControl::CheckBox1, kHideToolbar},  {TControl::CheckBox2, kHideMenubar},
        {TControl::CheckBox3, kHideWindowUI}, {TControl::CheckBox4, kDisplayDocTitle},
        {TControl::CheckBox5, kFitWindow},    {TControl::CheckBox6, kCenterWindow}};
    for (const auto& [box, preference] : boxes)
        view_.SetChecked(box, facts.preferences[preference]);
    // An out-of-range layout index leaves ComboBox1 with no item selected; the page mode is first
    // mapped to an index.
    view_.SetItemIndex(TControl::ComboBox1, facts.pageLayout);
    view_.SetItemIndex(TControl::ComboBox2, PageModeIndex(facts.pageMode));

    // Reattached only after all values are set, so later changes by the user notify as usual.
    for (TControl control : layoutControls) view_.SetHandlerAttached(control, true);
}

}  // namespace tallowin::app
