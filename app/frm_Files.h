// The several-files window's logic: one row a file, one column a field (the six strings, the
// dates and the fields the user adds by name), cells edited one by one or one value for many
// rows, and a save that writes each file on the facts path and says, per row, how it went.
// An encrypted file is tried with the passwords already given before the user is asked, so a
// password is typed once for all the files that share it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/field_store.h"
#include "app/field_values.h"
#include "app/frm_Files_view.h"

namespace tallowin::app {

struct TfrmFilesTexts {
    static constexpr const char* Caption = "Several files - Tallowin";
    static constexpr const char* Saved = "Saved";
    static constexpr const char* NotSaved = "Not saved: ";
    static constexpr const char* SaveFailed = "Save failed: ";
    static constexpr const char* NoPassword = "not opened: no password given";
    static constexpr int ClientWidth = 980;
    static constexpr int ClientHeight = 420;
};

// The columns every table starts with.
inline constexpr const char* kFileColumns[] = {"Title",   "Subject",  "Author",
                                               "Keywords", "Creator", "Producer",
                                               "CreationDate", "ModDate"};

struct TFileRow {
    std::u16string path;
    // The password that opened it.
    std::u16string password;
    // The fields could be read; a row that could not be read shows why and takes no edits.
    bool readable = false;
    TDocumentFields fields;
    // Per column: the value as the file holds it, and as the user left it.
    std::vector<std::u16string> shown;
    std::vector<std::u16string> text;
    // How the last read or save went: empty, "Saved", or why not.
    std::string result;

    bool Changed() const { return text != shown; }
};

class TfrmFiles {
  public:
    TfrmFiles(TfrmFilesView& view, TFieldStore& store);

    // Event handlers. Each one ends a silent abort at its edge.
    void FormCreate();
    void FormDestroy();
    void FormCloseQuery(bool& canClose);
    // Adds the files (PDF files only, each once), reading each one's fields.
    void AddFiles(const std::vector<std::u16string>& paths);
    void btnAddFilesClick();
    void btnAddColumnClick();
    void CellEdited(size_t row, size_t column, const std::u16string& text);
    // One value for the column of every row given.
    void ApplyToRows(size_t column, const std::u16string& text, const std::vector<size_t>& rows);
    void btnSaveClick();

    const std::vector<std::string>& Columns() const { return columns_; }
    const std::vector<TFileRow>& Rows() const { return rows_; }
    bool HasUnsavedEdits() const;

    // The edits of one row's changed cells.
    TFieldEdits Edits(const TFileRow& row) const;

  private:
    void AddColumn(const TNewField& field);
    TFileRow ReadRow(const std::u16string& path);
    void FillCells(TFileRow& row) const;
    void SaveRows();
    // The caption, with "*" before it while edits are unsaved.
    void UpdateCaption();

    TfrmFilesView& view_;
    TFieldStore& store_;
    std::vector<std::string> columns_;
    // The namespace of each added column's prefix, where the user gave one.
    std::vector<TXmpNamespace> namespaces_;
    std::vector<TFileRow> rows_;
    // Passwords that opened a file, tried on each further file before asking.
    std::vector<std::u16string> passwords_;
};

}  // namespace tallowin::app
