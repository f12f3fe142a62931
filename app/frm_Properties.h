// The Properties dialog's logic: every information entry and XMP property of one file in a
// table, edited, added and removed, and saved on the facts path every face shares. An entry
// and the property kept in step with it (the pairs of document_fields.h) are one row.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/field_store.h"
#include "app/field_values.h"
#include "app/frm_Properties_view.h"

namespace tallowin::app {

struct TfrmPropertiesTexts {
    static constexpr const char* CaptionBefore = "Properties of ";
    static constexpr const char* Information = "Information";
    static constexpr const char* Xmp = "XMP";
    static constexpr const char* Both = "Information and XMP";
    static constexpr const char* XmpUnreadable =
        "The file's XMP metadata cannot be read; its information entries can be edited, and "
        "the XMP stays as it is.";
    static constexpr const char* NoHidden = "No hidden metadata";
    static constexpr const char* RemoveHiddenQuestion =
        "Remove the hidden metadata, every information entry and the XMP metadata from the "
        "file? The pages stay as they are.";
    static constexpr const char* RemoveHiddenCaption = "Remove hidden metadata";
    static constexpr const char* KeptBefore = "Kept: ";
    static constexpr int ClientWidth = 860;
    static constexpr int ClientHeight = 480;
};

enum class TRowKind { Info, Xmp, Pair };

struct TPropertyRow {
    TRowKind kind = TRowKind::Info;
    // What the row is called: "Title", "MyKey", "dc:rights", "dc:title [de]".
    std::string name;
    std::string infoKey;  // Info and Pair rows
    std::string xmpPath;  // Xmp and Pair rows
    // An alternative's value: its language.
    std::string language;
    std::string prefix;
    std::string namespaceUri;
    TXmpForm form = TXmpForm::Simple;
    // An information value that is no text string: its type ("name", "number" ...).
    std::string type;
    bool date = false;
    bool readOnly = false;
    // The value as the file holds it (empty for a row the user added), and as the user left
    // it. A date shows as the main window shows it; a list as its items joined by "; ".
    std::u16string shown;
    std::u16string text;
    bool added = false;
    // Why the last save refused the row's edit; empty when it did not.
    std::string error;

    bool Changed() const { return text != shown; }
    // Where the value is kept: "Information", "XMP", "Information and XMP".
    std::string StoredIn() const;
    // The value cell: the text, after its type for a value that is no text string.
    std::u16string DisplayText() const;
};

class TfrmProperties {
  public:
    // `certification`: the file's certification level as the main window read it.
    TfrmProperties(TfrmPropertiesView& view, TFieldStore& store, std::u16string path,
                   std::u16string password, int32_t certification);

    // Reads the file and fills the table; false (after saying why, unless the user cancelled
    // a password prompt) when the file cannot be read.
    bool Load();
    // Fills the table from fields already read.
    void Show(const TDocumentFields& fields);

    // Event handlers. Each one ends a silent abort at its edge.
    void CellEdited(size_t row, const std::u16string& text);
    void btnAddClick();
    void btnRemoveClick(size_t row);
    void btnSaveClick();
    // Removes the hidden metadata with the information entries and the XMP, in place, and
    // shows the file anew.
    void btnRemoveHiddenClick();
    void btnCancelClick();
    void FormCloseQuery(bool& canClose);

    const std::vector<TPropertyRow>& Rows() const { return rows_; }
    const std::vector<THiddenPlace>& HiddenPlaces() const { return hidden_; }
    bool HasUnsavedEdits() const;
    // Whether the file was saved: the main window then shows it anew.
    bool Saved() const { return saved_; }
    // The password that opened the file.
    const std::u16string& Password() const { return password_; }
    static bool CanRemove(const TPropertyRow& row) { return !row.readOnly; }

    // The edits the rows make, in order: removals first. rowOfEdit gives each edit's row
    // (SIZE_MAX for a removed row), rowOfNamespace each declaration's.
    TFieldEdits Edits(std::vector<size_t>& rowOfEdit, std::vector<size_t>& rowOfNamespace) const;

  private:
    // Saves the edits; true when the file was written.
    bool Save();
    void AddRow(const TNewField& field);
    void ShowHidden();

    TfrmPropertiesView& view_;
    TFieldStore& store_;
    std::u16string path_;
    std::u16string password_;
    int32_t certification_ = 0;
    TDocumentFields fields_;
    std::vector<TPropertyRow> rows_;
    // Rows of the file the user removed: each one's removal is an edit.
    std::vector<TPropertyRow> removed_;
    std::vector<THiddenPlace> hidden_;
    bool saved_ = false;
};

}  // namespace tallowin::app
