/*
 * Connects the public field calls to the selected document's /Info dictionary and XMP packet. Each
 * edit runs through Guarded, which fetches the selected document and turns any exception into
 * Failed after noting it. XMP edits also pass through XmpEdit, which rejects a document with no
 * XMP object and maps the packet editor's status onto TFieldEditOutcome. XmpEdit writes the packet
 * back with SyncMetadata only when that status is Done. Reads move the engine records' strings
 * into the public structs, and the two FormOf overloads translate between the public and engine
 * list forms.
 */
#include "engine/api/metadata_fields.h"

#include "engine/api/caught_exception.h"
#include "engine/api/library_access.h"
#include "engine/document/document_information.h"
#include "engine/document/information_entries.h"
#include "engine/document/xmp_metadata.h"
#include "engine/objects/object.h"
#include "engine/objects/text_string.h"
#include "engine/objects/user_date.h"

namespace tallowin {

namespace {

// Maps the public form to the engine's; any value outside the three list forms, including an
// out-of-range int32_t cast into the enum, becomes Simple.
TXmpForm FormOf(TXmpPropertyForm form) {
    switch (form) {
        case TXmpPropertyForm::Bag:
            return TXmpForm::Bag;
        case TXmpPropertyForm::Seq:
            return TXmpForm::Seq;
        case TXmpPropertyForm::Alt:
            return TXmpForm::Alt;
        default:
            return TXmpForm::Simple;
    }
}

// Inverse of the overload above, with the same fallback to Simple for a form it does not list.
TXmpPropertyForm FormOf(TXmpForm form) {
    switch (form) {
        case TXmpForm::Bag:
            return TXmpPropertyForm::Bag;
        case TXmpForm::Seq:
            return TXmpPropertyForm::Seq;
        case TXmpForm::Alt:
            return TXmpPropertyForm::Alt;
        default:
            return TXmpPropertyForm::Simple;
    }
}

// Copies the key's namespace, prefix and name, in that order, into the engine's name type.
TXmpPropertyName NameOf(const TXmpPropertyKey& key) {
    return {key.namespaceUri, key.prefix, key.name};
}

// Runs an edit of the selected document; an exception inside the engine is a failure.
template <typename Edit>
TFieldEditOutcome Guarded(TPDFLibrary& library, Edit edit) {
    try {
        // SelectedDocument is called inside the try, so an exception while getting the document
        // also becomes Failed.
        return edit(TPDFLibraryAccess::SelectedDocument(library));
    } catch (...) {
        // The exception is recorded before reporting failure; nothing here undoes a change the
        // edit made before it threw.
        NoteCaughtException();
        return TFieldEditOutcome::Failed;
    }
}

// An XMP edit, with the packet written back into /Metadata when it changed something.
template <typename Edit>
TFieldEditOutcome XmpEdit(TPDFLibrary& library, Edit edit) {
    return Guarded(library, [&](TPDFDocument& document) {
        // Without an engine XMP object the edit is never called and the packet counts as
        // unreadable.
        if (!document.XMP) return TFieldEditOutcome::XmpUnreadable;
        switch (edit(*document.XMP)) {
            case TXmpEditStatus::Done:
                // Only a real change writes the packet back into /Metadata, so Unchanged and the
                // error statuses leave the document's stream as it was.
                SyncMetadata(document);
                return TFieldEditOutcome::Changed;
            case TXmpEditStatus::Unchanged:
                return TFieldEditOutcome::Unchanged;
            case TXmpEditStatus::NotAList:
                return TFieldEditOutcome::NotAList;
            case TXmpEditStatus::NotAnAlternative:
                return TFieldEditOutcome::NotAnAlternative;
            // Any status not listed above falls back to XmpUnreadable.
            default:
                return TFieldEditOutcome::XmpUnreadable;
        }
    });
}

}  // namespace

std::vector<TInformationEntry> GetInformationEntries(TPDFLibrary& library) {
    std::vector<TInformationEntry> entries;
    // An exception is noted and ends the loop; the entries pushed before it are still returned
    // rather than an error.
    try {
        for (TInfoEntryRecord& record :
             ReadInfoEntries(TPDFLibraryAccess::SelectedDocument(library)))
            entries.push_back(
                {std::move(record.key), std::move(record.text), std::move(record.type)});
    } catch (...) {
        NoteCaughtException();
    }
    return entries;
}

bool GetXmpProperties(TPDFLibrary& library, std::vector<TXmpPropertyInfo>& properties) {
    // Cleared first, so every return, the failure path included, leaves no properties from an
    // earlier call.
    properties.clear();
    try {
        TPDFDocument& document = TPDFLibraryAccess::SelectedDocument(library);
        // Without an engine XMP object this returns true with no properties; with one whose packet
        // was kept unread it returns false.
        if (!document.XMP || document.XMP->PacketKept()) return !document.XMP;
        // A document without a packet shows none (the engine's empty packet is not the file's).
        if (document.GetMetadataText().empty()) return true;
        // Each record's strings are moved into the public struct, and its path namespaces are
        // copied across as prefix and uri pairs.
        for (TXmpPropertyRecord& record : document.XMP->Properties()) {
            TXmpPropertyInfo info;
            info.namespaceUri = std::move(record.namespaceUri);
            info.prefix = std::move(record.prefix);
            info.path = std::move(record.path);
            for (TXmpNamespaceDeclaration& declared : record.pathNamespaces)
                info.pathNamespaces.push_back(
                    {std::move(declared.prefix), std::move(declared.uri)});
            info.form = FormOf(record.form);
            info.values = std::move(record.values);
            info.languages = std::move(record.languages);
            properties.push_back(std::move(info));
        }
        return true;
    } catch (...) {
        NoteCaughtException();
        return false;
    }
}

TFieldEditOutcome SetInformationText(TPDFLibrary& library, const std::string& key,
                                     const std::u16string& text) {
    return Guarded(library, [&](TPDFDocument& document) {
        // A string that already reads as the text keeps its bytes.
        for (const TInfoEntryRecord& record : ReadInfoEntries(document)) {
            // Only an entry with an empty type (text) whose decoded text equals the new text
            // counts as unchanged; a name spelled the same is still rewritten as a text string.
            if (record.key == key && record.type.empty() && record.text == text)
                return TFieldEditOutcome::Unchanged;
        }
        // Every other case, an absent key included, adds or replaces the entry with the encoded
        // text string and reports Changed.
        SetInfoEntry(document, key, EncodeTextString(text));
        return TFieldEditOutcome::Changed;
    });
}

TFieldEditOutcome SetInformationName(TPDFLibrary& library, const std::string& key,
                                     const std::string& name) {
    return Guarded(library, [&](TPDFDocument& document) {
        // SetInfoName's boolean alone decides between Changed and Unchanged.
        return SetInfoName(document, key, name) ? TFieldEditOutcome::Changed
                                                : TFieldEditOutcome::Unchanged;
    });
}

TFieldEditOutcome RemoveInformationEntry(TPDFLibrary& library, const std::string& key) {
    return Guarded(library, [&](TPDFDocument& document) {
        // RemoveInfoEntry's boolean alone decides between Changed and Unchanged.
        return RemoveInfoEntry(document, key) ? TFieldEditOutcome::Changed
                                              : TFieldEditOutcome::Unchanged;
    });
}

void KeepModificationDate(TPDFLibrary& library) {
    try {
        // The selected document's address goes into the instance's explicitModDate collection; a
        // failure is only noted, since the function returns nothing.
        TPDFLibraryAccess::Instance(library).explicitModDate.insert(
            &TPDFLibraryAccess::SelectedDocument(library));
    } catch (...) {
        NoteCaughtException();
    }
}

TFieldEditOutcome SetXmpProperty(TPDFLibrary& library, const TXmpPropertyKey& key,
                                 TXmpPropertyForm formIfNew,
                                 const std::vector<std::u16string>& values,
                                 const std::string& language) {
    return XmpEdit(library, [&](TPDFLibraryXMP& xmp) {
        // formIfNew is translated to the engine form; the engine's SetProperty decides whether an
        // existing form overrides it.
        return xmp.SetProperty(NameOf(key), FormOf(formIfNew), values, language);
    });
}

TFieldEditOutcome AddXmpItems(TPDFLibrary& library, const TXmpPropertyKey& key,
                              TXmpPropertyForm formIfNew,
                              const std::vector<std::u16string>& values) {
    return XmpEdit(library, [&](TPDFLibraryXMP& xmp) {
        // Same path as SetXmpProperty, appending items instead of replacing values.
        return xmp.AddItems(NameOf(key), FormOf(formIfNew), values);
    });
}

TFieldEditOutcome RemoveXmpProperty(TPDFLibrary& library, const TXmpPropertyKey& key,
                                    const std::string& language) {
    // Passed straight to DeleteProperty; XmpEdit turns its status into the outcome.
    return XmpEdit(library,
                   [&](TPDFLibraryXMP& xmp) { return xmp.DeleteProperty(NameOf(key), language); });
}

// Touches no document, so it needs neither a library nor the exception guard; the parse status
// picks one of three checks.
TCheckedDate CheckDate(const std::u16string& text) {
    TCheckedDate checked;
    const TUserDateParse parse = ParseUserDate(text);
    switch (parse.status) {
        case TUserDateStatus::Ok:
            checked.check = TDateCheck::Ok;
            // Both texts come from the same parsed date, so pdfDate and isoDate always name the
            // same moment.
            checked.pdfDate = PdfDateText(parse.date);
            checked.isoDate = IsoDateText(parse.date);
            break;
        case TUserDateStatus::OutOfRange:
            checked.check = TDateCheck::OutOfRange;
            // Only the out-of-range case names the failing part; pdfDate and isoDate stay empty.
            checked.part = parse.part;
            break;
        // Any other parse status reports BadSyntax, which is also the struct's default check.
        default:
            checked.check = TDateCheck::BadSyntax;
            break;
    }
    return checked;
}

}  // namespace tallowin
