// Every field of the selected document's information: each /Info entry (custom keys too) and
// each property of its XMP packet, read as plain records and edited one by one. These edits
// change one side only; keeping an /Info entry and its XMP property in step is the caller's
// (the facts layer's) choice. An edit that finds the value already there changes nothing.
// No exception leaves these functions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/api/pdf_library.h"

namespace tallowin {

struct TInformationEntry {
    // The key's bytes, escapes decoded.
    std::string key;
    // Text strings and streams: the text. Names, numbers, booleans: the value as written,
    // without the slash. Anything else: empty.
    std::u16string text;
    // Empty for text; "name", "number", "boolean", "array", "dictionary" or "null".
    std::string type;
};

enum class TXmpPropertyForm : int32_t { Simple, Bag, Seq, Alt };

struct TXmpPrefix {
    std::string prefix;
    std::string uri;
};

struct TXmpPropertyInfo {
    // The namespace and prefix of the property at the start of the path.
    std::string namespaceUri;
    std::string prefix;
    // "dc:title", "a:Struct/b:Field", "xmpMM:History[1]/stEvt:action".
    std::string path;
    std::vector<TXmpPrefix> pathNamespaces;
    TXmpPropertyForm form = TXmpPropertyForm::Simple;
    std::vector<std::u16string> values;
    std::vector<std::string> languages;
};

// A top-level property: namespace, the prefix to declare where the packet has none, name.
struct TXmpPropertyKey {
    std::string namespaceUri;
    std::string prefix;
    std::string name;
};

enum class TFieldEditOutcome : int32_t {
    Changed,
    Unchanged,
    // Items added to, or several values given for, a property that is no list.
    NotAList,
    // A language given for a property that is no language alternative.
    NotAnAlternative,
    // The packet could not be read; it stays as it is.
    XmpUnreadable,
    // An error inside the engine; nothing is known to have changed.
    Failed,
};

// The selected document's /Info entries in order (none when it has no /Info).
std::vector<TInformationEntry> GetInformationEntries(TPDFLibrary& library);
// Its XMP properties in packet order; false when it has a packet that cannot be read.
bool GetXmpProperties(TPDFLibrary& library, std::vector<TXmpPropertyInfo>& properties);

// The entry as a text string (encoded as SetInformation encodes), the packet untouched.
TFieldEditOutcome SetInformationText(TPDFLibrary& library, const std::string& key,
                                     const std::u16string& text);
// The entry as a name (bytes without the slash).
TFieldEditOutcome SetInformationName(TPDFLibrary& library, const std::string& key,
                                     const std::string& name);
TFieldEditOutcome RemoveInformationEntry(TPDFLibrary& library, const std::string& key);
// The next save keeps /ModDate as the edits left it (set, or removed) instead of stamping the
// current date.
void KeepModificationDate(TPDFLibrary& library);

// Replaces the property's values (its form kept when the packet holds it, else formIfNew);
// with a language, that value of an alternative only.
TFieldEditOutcome SetXmpProperty(TPDFLibrary& library, const TXmpPropertyKey& key,
                                 TXmpPropertyForm formIfNew,
                                 const std::vector<std::u16string>& values,
                                 const std::string& language);
// Appends items to a Bag or Seq (made with formIfNew when missing).
TFieldEditOutcome AddXmpItems(TPDFLibrary& library, const TXmpPropertyKey& key,
                              TXmpPropertyForm formIfNew,
                              const std::vector<std::u16string>& values);
// Removes the property, or with a language that value of an alternative.
TFieldEditOutcome RemoveXmpProperty(TPDFLibrary& library, const TXmpPropertyKey& key,
                                    const std::string& language);

// Whether the text is an XML name without a colon: a valid XMP prefix or local name (defined
// with the packet's properties).
bool IsXmpNamePart(const std::string& text);

// A date as ISO 8601 or a PDF date, checked against the calendar.
enum class TDateCheck : int32_t { Ok, BadSyntax, OutOfRange };
struct TCheckedDate {
    TDateCheck check = TDateCheck::BadSyntax;
    // Ok: "D:20240501103000+02'00'" and "2024-05-01T10:30:00+02:00".
    std::string pdfDate;
    std::string isoDate;
    // OutOfRange: "month", "day", "hour", "minute", "second" or "zone".
    std::string part;
};
TCheckedDate CheckDate(const std::u16string& text);

}  // namespace tallowin
