/*
 * Reads, removes and sets entries of the document's /Info dictionary. Reading turns each keyed
 * entry into a record that holds its key, its decoded text for a string, stream, name, number or
 * boolean, and a type word for values that are not text. A change first checks the existing
 * dictionary, and calls EditableInfo only when there is something to change. A removed or replaced
 * value that is a reference is detached from the document.
 */
#include "engine/document/information_entries.h"

#include "engine/document/document.h"
#include "engine/filters/filter_chain.h"
#include "engine/objects/object.h"
#include "engine/objects/text_string.h"

namespace tallowin {

namespace {

// The /Info of the document, never made when there is none.
TPDFDictionary* ExistingInfo(TPDFDocument& document) {
    return PDFCast<TPDFDictionary>(document.Resolve(document.Trailer->GetValue("Info", false)));
}

// Gives the type word stored in a record; any kind other than the five named here falls to "null".
const char* TypeName(TPDFKind kind) {
    switch (kind) {
        case TPDFKind::Name:
            return "name";
        case TPDFKind::Numeric:
            return "number";
        case TPDFKind::Boolean:
            return "boolean";
        case TPDFKind::Array:
            return "array";
        case TPDFKind::Dictionary:
            return "dictionary";
        default:
            return "null";
    }
}

// An entry whose value is an object of its own lets go of it: another object may share it,
// and when none does, the save writes it nowhere.
void LetGo(TPDFDocument& document, TPDFObject* value) {
    if (const auto* reference = PDFCast<TPDFIndRef>(value))
        document.DetachObject(reference->RefObjectNumber);
}

}  // namespace

std::vector<TInfoEntryRecord> ReadInfoEntries(TPDFDocument& document) {
    std::vector<TInfoEntryRecord> records;
    TPDFDictionary* information = ExistingInfo(document);
    if (information == nullptr) return records;
    for (int32_t i = 0; i < information->Count(); ++i) {
        const TPDFDictionary::Pair entry = information->Entry(i);
        // Entries without a key are skipped, so there can be fewer records than Count().
        if (entry.key == nullptr) continue;
        TInfoEntryRecord record;
        record.key = entry.key->Value();
        TPDFObject* value = document.Resolve(entry.value);
        // Strings and streams set only the text, with no type word.
        if (const auto* text = PDFCast<TPDFString>(value)) {
            record.text = DecodeTextString(text->Value());
        } else if (const auto* stream = PDFCast<TPDFStream>(value)) {
            record.text = DecodeStreamText(*stream);
        } else if (const auto* name = PDFCast<TPDFName>(value)) {
            record.type = "name";
            record.text = Utf8ToUnicode(name->Value());
        } else if (value != nullptr &&
                   (value->Kind() == TPDFKind::Numeric || value->Kind() == TPDFKind::Boolean)) {
            record.type = TypeName(value->Kind());
            record.text = AsciiToUnicode(value->ToText());
        } else {
            // A null or unresolved value, an array or a dictionary gets a type word and no text.
            record.type = TypeName(value != nullptr ? value->Kind() : TPDFKind::Null);
        }
        records.push_back(std::move(record));
    }
    return records;
}

bool RemoveInfoEntry(TPDFDocument& document, const std::string& key) {
    TPDFDictionary* information = ExistingInfo(document);
    // The check comes before EditableInfo, so a missing key or a missing /Info leads to no edit at
    // all.
    if (information == nullptr || information->IndexOf(key) < 0) return false;
    information = document.EditableInfo();
    LetGo(document, information->GetValue(key, false));
    information->DeleteKey(key);
    return true;
}

bool SetInfoName(TPDFDocument& document, const std::string& key, const std::string& name) {
    if (TPDFDictionary* information = ExistingInfo(document)) {
        const auto* current = PDFCast<TPDFName>(information->GetValue(key, false));
        // Returns false without editing when the same name is already there; a string with equal
        // text does not match, so it is replaced by a name.
        if (current != nullptr && current->Value() == name) return false;
    }
    TPDFDictionary* information = document.EditableInfo();
    LetGo(document, information->GetValue(key, false));
    information->SetValue(key, document.Objects.NewName(name));
    return true;
}

}  // namespace tallowin
