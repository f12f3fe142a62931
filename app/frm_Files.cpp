/*
 * Keeps the several-files table's state. rows_ holds each file's fields with two cell lists
 * indexed like columns_: shown, as read, and text, as edited. Reading goes through store_ and
 * reuses remembered passwords. Saving builds each row's TFieldEdits from its changed cells, checks
 * them, writes all files in one batch while the window repaints, then rereads each saved file.
 * Every change to cells ends in UpdateCaption, so the "*" follows HasUnsavedEdits.
 */
#include "app/frm_Files.h"

#include <algorithm>
#include <exception>

#include "app/frm_Main.h"
#include "app/save_outcome.h"
#include "app/untCommon.h"
#include "facts/utf_text.h"

namespace tallowin::app {

TfrmFiles::TfrmFiles(TfrmFilesView& view, TFieldStore& store)
    : view_(view), store_(store), columns_(std::begin(kFileColumns), std::end(kFileColumns)) {}

void TfrmFiles::FormCreate() {
    RunGuarded([&] {
        view_.AcceptDroppedFiles(true);
        UpdateCaption();
        view_.ShowTable(columns_, rows_);
    });
}

void TfrmFiles::FormDestroy() {
    RunGuarded([&] { view_.AcceptDroppedFiles(false); });
}

void TfrmFiles::UpdateCaption() {
    std::string caption = HasUnsavedEdits() ? "*" : "";
    caption += TfrmFilesTexts::Caption;
    view_.SetCaption(ToUtf16(caption));
}

bool TfrmFiles::HasUnsavedEdits() const {
    return std::any_of(rows_.begin(), rows_.end(),
                       [](const TFileRow& row) { return row.readable && row.Changed(); });
}

void TfrmFiles::FormCloseQuery(bool& canClose) {
    // Set to false before the guard, so a failure inside it leaves the window open.
    canClose = false;
    RunGuarded([&] {
        if (!HasUnsavedEdits()) {
            canClose = true;
            return;
        }
        const auto files = std::count_if(rows_.begin(), rows_.end(), [](const TFileRow& row) {
            return row.readable && row.Changed();
        });
        // Counts rows with changes, so the question says "1 file" or, for example, "2 files"
        // between the two prompt texts.
        const std::string question = std::string(TfrmMainTexts::SaveChangesBefore) +
                                     std::to_string(files) + (files == 1 ? " file" : " files") +
                                     TfrmMainTexts::SaveChangesAfter;
        // Any answer other than Discard goes on to save.
        if (AskSaveChanges(question) == TSaveChangesAnswer::Discard) {
            canClose = true;
            return;
        }
        SaveRows();
        // What could not be saved stays on show with its reason.
        canClose = !HasUnsavedEdits();
    });
}

void TfrmFiles::btnAddFilesClick() {
    RunGuarded([&] { AddFiles(view_.RunOpenFilesDialog(TfrmMainTexts::FileFilter)); });
}

void TfrmFiles::AddFiles(const std::vector<std::u16string>& paths) {
    RunGuarded([&] {
        for (const std::u16string& path : paths) {
            if (!TfrmMain::IsDroppablePdf(path)) continue;
            // A path already in the table is skipped by exact comparison. The table is redrawn
            // after each file, so rows appear as they are read.
            const bool known = std::any_of(rows_.begin(), rows_.end(),
                                           [&](const TFileRow& row) { return row.path == path; });
            if (known) continue;
            rows_.push_back(ReadRow(path));
            view_.ShowTable(columns_, rows_);
        }
    });
}

TFileRow TfrmFiles::ReadRow(const std::u16string& path) {
    TFileRow row;
    row.path = path;
    size_t tried = 0;
    bool prompted = false;
    view_.SetBusy(true);
    const TFieldsResult result =
        store_.Read(path, u"", [&](const std::u16string& file) -> std::optional<std::u16string> {
            // A password that opened another file first; the user only when none does.
            if (tried < passwords_.size()) return passwords_[tried++];
            // The busy cursor is off while the prompt waits. From the second request on, prompted
            // tells the prompt that the last password was refused.
            view_.SetBusy(false);
            const auto typed = view_.RunPasswordPrompt(file, prompted);
            view_.SetBusy(true);
            prompted = true;
            return typed;
        });
    view_.SetBusy(false);
    // A failed row stays unreadable with empty cell lists, which is why the other handlers check
    // readable before indexing its cells.
    if (result.failure != TFactsFailure::None) {
        row.result = result.failure == TFactsFailure::Cancelled
                         ? TfrmFilesTexts::NoPassword
                         : ReadFailureReason(result.failure, result.reason);
        return row;
    }
    row.readable = true;
    row.password = result.password;
    // An empty password is never remembered, and each password is remembered only once.
    if (!row.password.empty() &&
        std::find(passwords_.begin(), passwords_.end(), row.password) == passwords_.end())
        passwords_.push_back(row.password);
    row.fields = result.fields;
    FillCells(row);
    return row;
}

void TfrmFiles::FillCells(TFileRow& row) const {
    row.shown.clear();
    for (const std::string& column : columns_)
        row.shown.push_back(FieldText(row.fields, column).value_or(u""));
    // text starts equal to shown, so a freshly read row counts as unchanged; a field the file
    // lacks shows as empty text.
    row.text = row.shown;
}

void TfrmFiles::btnAddColumnClick() {
    RunGuarded([&] {
        const auto field = view_.AskNewField();
        if (field && !field->name.empty()) AddColumn(*field);
    });
}

void TfrmFiles::AddColumn(const TNewField& field) {
    const TFieldPair* pair = PairOf(field.name);
    // A name already present, or the other side of a pair that is already a column, is ignored
    // without a message.
    for (const std::string& column : columns_) {
        if (column == field.name || (pair != nullptr && PairOf(column) == pair))
            return;
    }
    // A name that no file could hold is said at once, not at every file's save.
    TFieldEdits probe;
    if (IsXmpName(field.name)) {
        // The placeholder value "x" only lets CheckFieldEdits judge the name and the namespace.
        probe.SetXmp(field.name, {u"x"});
        DeclarePrefix(probe, PrefixOf(field.name), field.namespaceUri);
    } else {
        probe.SetInfo(field.name, u"x");
    }
    for (const TFieldError& error : CheckFieldEdits(probe)) {
        switch (error.kind) {
            case TFieldErrorKind::BadKey:
            case TFieldErrorKind::BadName:
            case TFieldErrorKind::BadNamespace:
            case TFieldErrorKind::ReadOnly:
                ShowMessageBox(error.message, kMessageError);
                return;
            // Any other error kind does not stop the column from being added.
            default:
                break;
        }
    }
    columns_.push_back(field.name);
    if (!field.namespaceUri.empty())
        namespaces_.push_back({PrefixOf(field.name), field.namespaceUri});
    for (TFileRow& row : rows_) {
        if (!row.readable) continue;
        row.shown.push_back(FieldText(row.fields, field.name).value_or(u""));
        row.text.push_back(row.shown.back());
    }
    view_.ShowTable(columns_, rows_);
}

void TfrmFiles::CellEdited(size_t row, size_t column, const std::u16string& text) {
    RunGuarded([&] {
        // Out-of-range indexes and unreadable rows are ignored. The table is not redrawn here;
        // only the caption is updated.
        if (row >= rows_.size() || !rows_[row].readable || column >= columns_.size()) return;
        rows_[row].text[column] = text;
        UpdateCaption();
    });
}

void TfrmFiles::ApplyToRows(size_t column, const std::u16string& text,
                            const std::vector<size_t>& rows) {
    RunGuarded([&] {
        if (column >= columns_.size()) return;
        for (size_t row : rows) {
            if (row < rows_.size() && rows_[row].readable) rows_[row].text[column] = text;
        }
        view_.ShowTable(columns_, rows_);
        UpdateCaption();
    });
}

TFieldEdits TfrmFiles::Edits(const TFileRow& row) const {
    TFieldEdits edits;
    for (size_t c = 0; c < columns_.size(); ++c) {
        if (row.text[c] == row.shown[c]) continue;
        const std::string& name = columns_[c];
        const std::u16string& text = row.text[c];
        if (!IsXmpName(name)) {
            // An emptied cell removes the field: nothing of it stays in the file.
            if (text.empty())
                edits.RemoveInfo(name);
            else
                edits.SetInfo(name, text);
            continue;
        }
        const std::string prefix = PrefixOf(name);
        std::string uri = NamespaceInFile(row.fields, prefix);
        // A namespace the user gave for this prefix overrides the file's; when several were given
        // for one prefix, the last one wins.
        for (const TXmpNamespace& given : namespaces_) {
            if (given.prefix == prefix) uri = given.uri;
        }
        DeclarePrefix(edits, prefix, uri);
        const TXmpField* field = FindXmp(row.fields, name);
        const TFieldPair* pair = PairOf(name);
        // The form comes from the file's property, else from the pair, else it is Simple. For a
        // Bag column, "a; b;" is written as the items "a" and "b".
        const TXmpForm form = field != nullptr  ? field->form
                              : pair != nullptr ? pair->form
                                                : TXmpForm::Simple;
        if (text.empty()) {
            edits.RemoveXmp(name);
        } else if (form == TXmpForm::Bag || form == TXmpForm::Seq) {
            edits.SetXmp(name, ListItems(text));
        } else if (form == TXmpForm::Alt && field != nullptr && field->values.size() > 1) {
            // The default language changes; the others stay.
            edits.SetXmp(name, {text}, "x-default");
        } else {
            edits.SetXmp(name, {text});
        }
    }
    return edits;
}

void TfrmFiles::btnSaveClick() {
    RunGuarded([&] { SaveRows(); });
}

void TfrmFiles::SaveRows() {
    struct TPending {
        size_t row;
        TFieldEdits edits;
        TEditResult result;
    };
    std::vector<TPending> pending;
    for (size_t i = 0; i < rows_.size(); ++i) {
        TFileRow& row = rows_[i];
        if (!row.readable || !row.Changed()) continue;
        TFieldEdits edits = Edits(row);
        const std::vector<TFieldError> errors = CheckFieldEdits(edits);
        if (!errors.empty()) {
            // A row whose edits fail the check keeps its edits and gets the first error's message.
            // It is left out of the save.
            row.result = TfrmFilesTexts::NotSaved + errors.front().message;
            continue;
        }
        pending.push_back({i, std::move(edits), {}});
    }
    // A file without write permission or certified (at any level) is kept and its row
    // says so: asking file by file would stop a long run at every such file.
    TSaveRequest request;
    request.keepReadOnly = true;
    // Cancel of a wait for another save ends that file's save; its row says so.
    TSaveWait wait(view_);
    request.watcher = &wait;
    // An exception from a save is caught inside the repaint run and rethrown only after the busy
    // cursor is cleared, so the cursor does not stay busy.
    std::exception_ptr failure;
    view_.SetBusy(true);
    view_.RunWhileRepainting([&] {
        try {
            for (TPending& save : pending)
                save.result = store_.Save(rows_[save.row].path, rows_[save.row].password,
                                          save.edits, request);
        } catch (...) {
            failure = std::current_exception();
        }
    });
    view_.SetBusy(false);
    if (failure) std::rethrow_exception(failure);
    for (const TPending& save : pending) {
        TFileRow& row = rows_[save.row];
        const TSaveOutcome outcome = OutcomeOf(save.result, row.path, row.path);
        if (!outcome.saved) {
            // A failed save keeps the row's text, so the row still counts as changed and the
            // caption keeps its "*".
            row.result = TfrmFilesTexts::SaveFailed + outcome.reason;
            continue;
        }
        // The row shows what was written.
        const TFieldsResult reread = store_.Read(row.path, row.password, {});
        if (reread.failure == TFactsFailure::None) {
            row.fields = reread.fields;
            FillCells(row);
        } else {
            // When the reread fails, the edited text is taken as written, so the row stops
            // counting as changed.
            row.shown = row.text;
        }
        row.result = TfrmFilesTexts::Saved;
        if (!save.result.note.empty()) row.result += ": " + save.result.note;
    }
    view_.ShowTable(columns_, rows_);
    UpdateCaption();
}

}  // namespace tallowin::app
