/*
 * Shows a file's information entries and XMP properties as a table of rows, tracks each row's edit
 * against the value the file held, and saves all of them as one set of field edits. Load reads
 * through the field store, asking the view for a password whenever the store calls back, and then
 * Show builds the rows: first every fixed pair, then the information entries that belong to no
 * pair, then the XMP properties, with an alternative split into one row per language. Editing,
 * adding and removing change only rows_ and removed_. Save turns them into edits with Edits,
 * checks them, and maps each error back to its row through the index vectors before anything is
 * written.
 */
#include "app/frm_Properties.h"

#include <algorithm>
#include <cstdint>
#include <exception>

#include "app/frm_Main.h"
#include "app/save_outcome.h"
#include "app/untCommon.h"
#include "facts/display_texts.h"
#include "facts/utf_text.h"

namespace tallowin::app {

namespace {

// Marks an edit or namespace declaration that belongs to no visible row, which is the case for a
// removed row. Save also uses it as the starting value when it looks for the lowest row with an
// error.
constexpr size_t kNoRow = SIZE_MAX;

// Linear search that returns the first entry with the key, or null when there is none; the pointer
// points into `fields` and lives only as long as it does.
const TInfoField* FindInfo(const TDocumentFields& fields, std::string_view key) {
    for (const TInfoField& entry : fields.info) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

// The information value wins when the entry exists, and a date is put in display form first; the
// XMP value is used only when there is no entry; with neither, the row's value is empty. Setting
// text equal to shown makes every row start unchanged.
TPropertyRow PairRow(const TFieldPair& pair, const TDocumentFields& fields) {
    TPropertyRow row;
    row.kind = TRowKind::Pair;
    row.name = pair.infoKey;
    row.infoKey = pair.infoKey;
    row.xmpPath = pair.xmpPath;
    row.prefix = PrefixOf(pair.xmpPath);
    row.namespaceUri = pair.namespaceUri;
    row.form = pair.form;
    row.date = pair.date;
    if (const TInfoField* entry = FindInfo(fields, pair.infoKey)) {
        row.shown = pair.date ? PdfDateText(entry->text) : entry->text;
    } else if (const TXmpField* field = FindXmp(fields, pair.xmpPath)) {
        row.shown = XmpText(*field);
    }
    row.text = row.shown;
    return row;
}

// Copies readOnly, so CellEdited and CanRemove refuse the row; for an alternative, Show then
// overrides its language, name and value for each language.
TPropertyRow XmpRow(const TXmpField& field) {
    TPropertyRow row;
    row.kind = TRowKind::Xmp;
    row.name = field.path;
    row.xmpPath = field.path;
    row.prefix = field.prefix;
    row.namespaceUri = field.namespaceUri;
    row.form = field.form;
    row.readOnly = field.readOnly;
    row.shown = XmpText(field);
    row.text = row.shown;
    return row;
}

}  // namespace

// Pair leaves the switch and reaches the shared return, so Pair rows, like any value outside the
// three cases, report both stores.
std::string TPropertyRow::StoredIn() const {
    switch (kind) {
        case TRowKind::Info:
            return TfrmPropertiesTexts::Information;
        case TRowKind::Xmp:
            return TfrmPropertiesTexts::Xmp;
        case TRowKind::Pair:
            break;
    }
    return TfrmPropertiesTexts::Both;
}

// The type comes first only while the value is untouched: type "number" and text "12" give
// "(number) 12", and once the user edits it to "13" the cell shows just "13".
std::u16string TPropertyRow::DisplayText() const {
    if (type.empty() || Changed()) return text;
    std::u16string shown = u"(";
    shown += ToUtf16(type);
    shown += u") ";
    shown += text;
    return shown;
}

TfrmProperties::TfrmProperties(TfrmPropertiesView& view, TFieldStore& store, std::u16string path,
                               std::u16string password, int32_t certification)
    : view_(view),
      store_(store),
      path_(std::move(path)),
      password_(std::move(password)),
      certification_(certification) {}

// The busy cursor is dropped while the prompt shows. `rejected` starts true when a password was
// passed in, and it is true for every prompt after the first, so those prompts tell the user the
// last try failed.
bool TfrmProperties::Load() {
    TFieldsResult result;
    {
        view_.SetBusy(true);
        bool rejected = !password_.empty();
        result = store_.Read(path_, password_, [&](const std::u16string& file) {
            view_.SetBusy(false);
            const auto typed = view_.RunPasswordPrompt(file, rejected);
            view_.SetBusy(true);
            rejected = true;
            return typed;
        });
        view_.SetBusy(false);
    }
    // An empty reason shows no message, but Load still returns false.
    if (result.failure != TFactsFailure::None) {
        const std::string reason = ReadFailureReason(result.failure, result.reason);
        if (!reason.empty()) ShowMessageBox("\"" + ToUtf8(path_) + "\": " + reason, kMessageError);
        return false;
    }
    // From here on, the password the store actually opened the file with is used for saving and
    // for reading the hidden places.
    password_ = result.password;
    view_.SetCaption(ToUtf16(TfrmPropertiesTexts::CaptionBefore +
                             ToPath(path_).filename().string()));
    Show(result.fields);
    ShowHidden();
    if (result.fields.xmpUnreadable)
        ShowMessageBox(TfrmPropertiesTexts::XmpUnreadable, kMessageInformation);
    return true;
}

// Replaces the whole table, so earlier edits and removals are dropped. Every pair gets a row even
// when the file has neither side of it.
void TfrmProperties::Show(const TDocumentFields& fields) {
    fields_ = fields;
    rows_.clear();
    removed_.clear();
    for (const TFieldPair& pair : kFieldPairs) rows_.push_back(PairRow(pair, fields));
    for (const TInfoField& entry : fields.info) {
        // A key that belongs to a pair already has that pair's row.
        if (PairOf(entry.key) != nullptr) continue;
        TPropertyRow row;
        row.name = entry.key;
        row.infoKey = entry.key;
        row.type = entry.type;
        row.shown = entry.text;
        row.text = entry.text;
        rows_.push_back(std::move(row));
    }
    for (const TXmpField& field : fields.xmp) {
        const TFieldPair* pair = PairOf(field.path);
        // A pair's property that is not an alternative is shown in the pair's row; any other
        // non-alternative property gets exactly one row.
        if (field.form != TXmpForm::Alt) {
            if (pair == nullptr) rows_.push_back(XmpRow(field));
            continue;
        }
        // One row a language; the default language of a pair's alternative is the pair's row.
        for (size_t i = 0; i < field.values.size() && i < field.languages.size(); ++i) {
            const std::string& language = field.languages[i];
            if (pair != nullptr && language == "x-default") continue;
            TPropertyRow row = XmpRow(field);
            row.language = language;
            // A pair with "x-default" and "de" yields only the row "dc:title [de]", while a
            // property outside any pair keeps its plain name for "x-default".
            if (language != "x-default") row.name += " [" + language + "]";
            row.shown = field.values[i];
            row.text = row.shown;
            rows_.push_back(std::move(row));
        }
    }
    view_.ShowRows(rows_);
}

// A removal counts even when every remaining row is unchanged; a value edited back to the file's
// value counts as no change.
bool TfrmProperties::HasUnsavedEdits() const {
    return !removed_.empty() ||
           std::any_of(rows_.begin(), rows_.end(),
                       [](const TPropertyRow& row) { return row.Changed(); });
}

// An index out of range and a read-only row are both ignored without a word.
void TfrmProperties::CellEdited(size_t row, const std::u16string& text) {
    RunGuarded([&] {
        if (row >= rows_.size() || rows_[row].readOnly) return;
        rows_[row].text = text;
    });
}

// A cancelled dialog and an empty name both add nothing.
void TfrmProperties::btnAddClick() {
    RunGuarded([&] {
        const auto field = view_.AskNewField();
        if (field && !field->name.empty()) AddRow(*field);
    });
}

// Either side of a pair is mapped to the pair's information key, so typing its XMP path also finds
// the pair's row.
void TfrmProperties::AddRow(const TNewField& field) {
    const TFieldPair* pair = PairOf(field.name);
    const std::string name = pair != nullptr ? std::string(pair->infoKey) : field.name;
    // A field already in the table is not added twice: the user is taken to it.
    for (size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].name == name) {
            view_.SelectRow(i);
            return;
        }
    }
    TPropertyRow row;
    row.name = field.name;
    row.added = true;
    // A new XMP row takes the namespace the user gave or, when none was given, the one the file
    // already uses for the prefix. It takes the form of an existing property with the same path.
    // Because its shown value is empty, it yields an edit only once it has text.
    if (IsXmpName(field.name)) {
        row.kind = TRowKind::Xmp;
        row.xmpPath = field.name;
        row.prefix = PrefixOf(field.name);
        row.namespaceUri = field.namespaceUri.empty() ? NamespaceInFile(fields_, row.prefix)
                                                      : field.namespaceUri;
        if (const TXmpField* known = FindXmp(fields_, field.name)) row.form = known->form;
    } else {
        row.infoKey = field.name;
    }
    rows_.push_back(std::move(row));
    view_.ShowRows(rows_);
    view_.SelectRow(rows_.size() - 1);
}

// File rows go into removed_ so Edits can remove them; an added row simply disappears, since the
// file never held it. After removing row 5 of 6 rows, the selection goes to min(5, 4) = 4, the new
// last row.
void TfrmProperties::btnRemoveClick(size_t row) {
    RunGuarded([&] {
        if (row >= rows_.size() || !CanRemove(rows_[row])) return;
        TPropertyRow& target = rows_[row];
        // A pair's row stays, empty: an empty value removes both sides.
        if (target.kind == TRowKind::Pair) {
            target.text.clear();
        } else {
            if (!target.added) removed_.push_back(target);
            rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(row));
        }
        view_.ShowRows(rows_);
        if (!rows_.empty()) view_.SelectRow(std::min(row, rows_.size() - 1));
    });
}

// Removals come first, then changed rows. Each pass pushes one rowOfEdit entry per row it handles,
// so an error's edit index leads back to the row that caused it.
TFieldEdits TfrmProperties::Edits(std::vector<size_t>& rowOfEdit,
                                  std::vector<size_t>& rowOfNamespace) const {
    TFieldEdits edits;
    rowOfEdit.clear();
    rowOfNamespace.clear();
    // An index is pushed only when DeclarePrefix reports a new declaration, which keeps
    // rowOfNamespace aligned with the declarations.
    const auto declare = [&](const TPropertyRow& row, size_t index) {
        if (DeclarePrefix(edits, row.prefix, row.namespaceUri))
            rowOfNamespace.push_back(index);
    };
    // An alternative with a single value goes as a whole; otherwise only its language does.
    const auto languageOf = [&](const TPropertyRow& row) {
        if (row.form != TXmpForm::Alt || row.language.empty()) return std::string();
        const TXmpField* field = FindXmp(fields_, row.xmpPath);
        return field != nullptr && field->values.size() > 1 ? row.language : std::string();
    };
    for (const TPropertyRow& row : removed_) {
        if (row.kind == TRowKind::Info) {
            edits.RemoveInfo(row.infoKey);
        } else {
            edits.RemoveXmp(row.xmpPath, languageOf(row));
            declare(row, kNoRow);
        }
        rowOfEdit.push_back(kNoRow);
    }
    for (size_t i = 0; i < rows_.size(); ++i) {
        const TPropertyRow& row = rows_[i];
        if (!row.Changed() || row.readOnly) continue;
        // An emptied value removes the field: nothing of it stays in the file.
        const bool remove = row.text.empty();
        // Info and Pair rows both go through the information key.
        if (row.kind != TRowKind::Xmp) {
            if (remove)
                edits.RemoveInfo(row.infoKey);
            else
                edits.SetInfo(row.infoKey, row.text);
        } else {
            if (remove) {
                edits.RemoveXmp(row.xmpPath, languageOf(row));
            } else if (row.form == TXmpForm::Bag || row.form == TXmpForm::Seq) {
                edits.SetXmp(row.xmpPath, ListItems(row.text));
            } else {
                // A plain property sends an empty language; an alternative's row sends its own
                // language.
                edits.SetXmp(row.xmpPath, {row.text},
                             row.form == TXmpForm::Alt ? row.language : std::string());
            }
            declare(row, i);
        }
        rowOfEdit.push_back(i);
    }
    return edits;
}

// With nothing to save, the dialog closes at once; a refused or cancelled save keeps it open.
// Passing `true` keeps FormCloseQuery from asking again.
void TfrmProperties::btnSaveClick() {
    RunGuarded([&] {
        if (!HasUnsavedEdits() || Save()) view_.CloseDialog(true);
    });
}

bool TfrmProperties::Save() {
    std::vector<size_t> rowOfEdit;
    std::vector<size_t> rowOfNamespace;
    const TFieldEdits edits = Edits(rowOfEdit, rowOfNamespace);
    bool hadErrors = false;
    // Errors from the last attempt are cleared. If the new check finds none, the table is redrawn
    // only to take off the old marks; otherwise it is redrawn below anyway.
    for (TPropertyRow& row : rows_) {
        hadErrors = hadErrors || !row.error.empty();
        row.error.clear();
    }
    const std::vector<TFieldError> errors = CheckFieldEdits(edits);
    if (errors.empty() && hadErrors) view_.ShowRows(rows_);
    if (!errors.empty()) {
        size_t first = kNoRow;
        std::string elsewhere;
        // Each error is looked up in the vector its kind names. An index out of range, or a
        // removed row's kNoRow, goes into one shared message. A row keeps only its first error,
        // and the lowest row with an error is selected.
        for (const TFieldError& error : errors) {
            const auto& rowOf = error.inNamespaces ? rowOfNamespace : rowOfEdit;
            const size_t row = error.index < rowOf.size() ? rowOf[error.index] : kNoRow;
            if (row == kNoRow) {
                if (!elsewhere.empty()) elsewhere += '\n';
                elsewhere += error.message;
                continue;
            }
            if (rows_[row].error.empty()) rows_[row].error = error.message;
            first = std::min(first, row);
        }
        view_.ShowRows(rows_);
        if (first != kNoRow) view_.SelectRow(first);
        if (!elsewhere.empty()) ShowMessageBox(elsewhere, kMessageError);
        return false;
    }

    // The write runs while the dialog repaints. An exception is caught inside the work and
    // rethrown only after RunWhileRepainting has returned.
    TSaveRequest request = AskBeforeSaving(path_, path_, certification_);
    TSaveWait wait(view_);
    request.watcher = &wait;
    TEditResult result;
    std::exception_ptr failure;
    view_.RunWhileRepainting([&] {
        try {
            result = store_.Save(path_, password_, edits, request);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    if (failure) std::rethrow_exception(failure);
    const TSaveOutcome outcome = OutcomeOf(result, path_, path_);
    // A cancelled wait wrote nothing and needs no word; the edits stay in the table.
    if (!outcome.saved && wait.Cancelled()) return false;
    std::string text = SaveResultText(outcome);
    if (outcome.saved && !result.note.empty()) text += "\n" + result.note;
    ShowMessageBox(text, kMessageInformation);
    saved_ = outcome.saved;
    return saved_;
}

// When there is no hidden place to count, the empty heading gives way to NoHidden.
void TfrmProperties::ShowHidden() {
    view_.SetBusy(true);
    const THiddenFacts found = store_.ReadHidden(path_, password_);
    view_.SetBusy(false);
    hidden_ = found.places;
    std::string heading = HiddenPlacesText(CountedHiddenPlaces(hidden_));
    if (heading.empty()) heading = TfrmPropertiesTexts::NoHidden;
    view_.ShowHiddenPlaces(ToUtf16(heading), hidden_);
}

// The same exception handoff is used as in Save. Each item the store kept gets a line of its own
// after the result. Only a file that was written is read again with Load.
void TfrmProperties::btnRemoveHiddenClick() {
    RunGuarded([&] {
        if (!AskYesNo(TfrmPropertiesTexts::RemoveHiddenQuestion,
                      TfrmPropertiesTexts::RemoveHiddenCaption))
            return;
        const TSaveRequest request = AskBeforeSaving(path_, path_, certification_);
        facts::THiddenStripResult result;
        std::exception_ptr failure;
        view_.RunWhileRepainting([&] {
            try {
                result = store_.StripHidden(path_, password_, request);
            } catch (...) {
                failure = std::current_exception();
            }
        });
        if (failure) std::rethrow_exception(failure);
        const TSaveOutcome outcome = OutcomeOf(result.edit, path_, path_);
        std::string text = SaveResultText(outcome);
        if (outcome.saved && !result.edit.note.empty()) text += "\n" + result.edit.note;
        for (const std::string& kept : result.kept)
            text += "\n" + std::string(TfrmPropertiesTexts::KeptBefore) + kept;
        ShowMessageBox(text, kMessageInformation);
        if (!outcome.saved) return;
        saved_ = true;
        // The table and the list show the file as it now is.
        Load();
    });
}

// Passing `false` sends the close through FormCloseQuery, which asks about unsaved edits.
void TfrmProperties::btnCancelClick() {
    RunGuarded([&] { view_.CloseDialog(false); });
}

void TfrmProperties::FormCloseQuery(bool& canClose) {
    // Starts false, so should the guarded work stop early, the dialog stays open. Discard closes
    // without writing; any other answer closes only when Save writes the file.
    canClose = false;
    RunGuarded([&] {
        if (!HasUnsavedEdits()) {
            canClose = true;
            return;
        }
        const std::string question = std::string(TfrmMainTexts::SaveChangesBefore) +
                                     ToPath(path_).filename().string() +
                                     TfrmMainTexts::SaveChangesAfter;
        canClose = AskSaveChanges(question) == TSaveChangesAnswer::Discard || Save();
    });
}

}  // namespace tallowin::app
