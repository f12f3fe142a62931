// Every field of a file's document information that a user can see and edit: each entry of
// the information dictionary (/Info), custom keys included, and each property of the XMP
// packet, of any schema. Reading gives one record of the whole file; editing takes a list of
// edits, checks them all before the file is touched, applies them and saves as SetStrings does
// (file_edits.h): a failed check or a failed save leaves every file as it was.
//
// Information entries and XMP properties that say the same thing (the pairs table below) are
// kept in step: an edit that names either side writes both, and removing either removes both.
// Nothing the edits do not name changes, and a value that is removed or replaced is gone from
// a fully saved file (an appended update keeps the earlier revision, as every such save does).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "facts/file_edits.h"
#include "facts/file_facts.h"
#include "facts/save_choice.h"

namespace tallowin::facts {

// ---- What a file holds ------------------------------------------------------------------

// One entry of the information dictionary.
struct TInfoField {
    // The key without its slash, #xx escapes decoded (bytes; UTF-8 in every file seen).
    std::string key;
    // A text string (or a stream holding text): its text. A name, number or boolean: its
    // value as PDF writes it without the slash ("True", "3", "true"). Anything else: empty.
    std::u16string text;
    // Empty for a text string; otherwise the type the value has: "name", "number",
    // "boolean", "array", "dictionary", "stream", "null". The window shows such an entry as
    // "(name) True", for example, and edits turn it into a text string, except /Trapped
    // which stays a name.
    std::string type;
};

// How an XMP property holds its value.
enum class TXmpForm {
    Simple,  // one text
    Bag,     // an unordered list (rdf:Bag)
    Seq,     // an ordered list (rdf:Seq)
    Alt,     // one text per language (rdf:Alt with xml:lang), "x-default" first by custom
};

// A namespace as a packet declares it.
struct TXmpNamespace {
    std::string prefix;
    std::string uri;
};

// One XMP property, or one field of a structure (then path has more than one step).
struct TXmpField {
    // The namespace of the property at the top of the path, and the prefix the packet or
    // the table of common schemas gives it.
    std::string namespaceUri;
    std::string prefix;
    // "dc:title"; a structure's field "Iptc4xmpCore:CreatorContactInfo/Iptc4xmpCore:CiEmailWork";
    // a field of the n-th structure of a list (1-based) "xmpMM:History[2]/stEvt:action".
    std::string path;
    // Every prefix the path uses, with its namespace.
    std::vector<TXmpNamespace> pathNamespaces;
    TXmpForm form = TXmpForm::Simple;
    // Simple: one value. Bag and Seq: the items in order. Alt: one value per language.
    std::vector<std::u16string> values;
    // Alt only: the language of each value ("x-default", "de", ...), same order as values.
    std::vector<std::string> languages;
    // A schema this program does not write (PDF/A identification), or a field inside a
    // structure: shown, not editable.
    bool readOnly = false;
};

struct TDocumentFields {
    // In the dictionary's order.
    std::vector<TInfoField> info;
    // In the packet's order.
    std::vector<TXmpField> xmp;
    // The file has an XMP packet that could not be read (it does not parse, or is too large):
    // xmp is empty, and XMP edits are refused for this file (information edits still work
    // and leave the packet as it is).
    bool xmpUnreadable = false;
};

struct TFieldsResult {
    TFactsFailure failure = TFactsFailure::None;
    // CannotRead: the system's reason. OtherSecurityHandler: the handler's name.
    std::string reason;
    // The password that opened the file (the first one, or the last one the callback gave).
    std::u16string password;
    TDocumentFields fields;
};

// Reads every field of the file: loads it whole with the password, asking askPassword while
// the password is what keeps it shut (as GatherFileFacts does); with readEnd (>= 0) as it was
// at the revision that ends there. Never throws.
TFieldsResult ReadDocumentFields(const std::u16string& path, const std::u16string& firstPassword,
                                 const TPasswordRequest& askPassword = {}, int64_t readEnd = -1);

// ---- Synchronised pairs -----------------------------------------------------------------

// An information entry and the XMP property that says the same thing. The window shows a
// pair as one row: the entry's key, the property's path, one value.
struct TFieldPair {
    const char* infoKey;       // "Title"
    const char* xmpPath;       // "dc:title"
    const char* namespaceUri;  // "http://purl.org/dc/elements/1.1/"
    TXmpForm form;             // the XMP form written for the pair (Alt for dc:title)
    // The value is a date: given as ISO 8601 or as a PDF date, written as a PDF date to /Info
    // and in ISO 8601 to XMP.
    bool date;
};
inline constexpr size_t kFieldPairCount = 9;
// Title dc:title, Author dc:creator, Subject dc:description, Keywords pdf:Keywords, Creator
// xmp:CreatorTool, Producer pdf:Producer, CreationDate xmp:CreateDate, ModDate
// xmp:ModifyDate, Trapped pdf:Trapped.
extern const TFieldPair kFieldPairs[kFieldPairCount];

// The pair of an information key or of an XMP path ("dc:title"); nullptr when none.
const TFieldPair* PairOfInfoKey(std::string_view key);
const TFieldPair* PairOfXmpPath(std::string_view path);

// ---- Common schemas ---------------------------------------------------------------------

// Schemas known by prefix: dc, xmp, pdf, xmpRights, xmpMM, photoshop, pdfaid (read-only).
// Any other schema is named by its namespace URI (TFieldEdits::namespaces).
struct TXmpSchema {
    const char* prefix;
    const char* uri;
    bool readOnly;
};
inline constexpr size_t kXmpSchemaCount = 7;
extern const TXmpSchema kXmpSchemas[kXmpSchemaCount];

// ---- Edits ------------------------------------------------------------------------------

enum class TFieldEditKind {
    // Set an information entry to text (key: the name without slash). "CreationDate" and
    // "ModDate" take a date (ISO 8601 such as 2024-05-01T10:30:00+02:00, or a PDF date
    // D:20240501103000+02'00'); "Trapped" takes True, False or Unknown (any case) and is
    // written as a name. An empty text empties a date; an empty Trapped removes the entry. A
    // paired key writes its XMP property too. An entry set to the text it reads as (a missing
    // one reads as empty) changes nothing, on either side of a pair.
    SetInfo,
    // Remove an information entry (and its XMP pair).
    RemoveInfo,
    // Set an XMP property (name: "prefix:Name"): values replace the property's values (one
    // for a simple property, the list for Bag/Seq). For an Alt, language names the one value
    // replaced ("" replaces the whole Alt by one "x-default" value). A paired property writes
    // its information entry too (for an Alt: when the x-default value is set).
    SetXmp,
    // Append values to a Bag or Seq property (made when missing).
    AddXmp,
    // Remove an XMP property (and its information pair); with a language, only that
    // language's value of an Alt.
    RemoveXmp,
};

struct TFieldEdit {
    TFieldEditKind kind = TFieldEditKind::SetInfo;
    // Information key, or XMP "prefix:Name".
    std::string name;
    // SetInfo: values[0] is the text. SetXmp/AddXmp: the values. Remove*: unused.
    std::vector<std::u16string> values;
    // SetXmp / RemoveXmp of an Alt property: the language ("" for the whole property).
    std::string language;
    // SetXmp of a property the packet does not hold yet and that is no common one: the form
    // to write (Simple when not given, or Bag for AddXmp). Ignored when the packet already
    // holds the property (its form is kept) or the property is a common one (its own form).
    std::optional<TXmpForm> form;
};

// An edit that comes from a member of a line naming a pair's value.
struct TLineMember {
    // The edit's index in TFieldEdits::edits.
    size_t edit = 0;
    // The member as the line names it: "title", "info.Title", "xmp.dc:title", "remove_info".
    std::string name;
};

struct TFieldEdits {
    // Applied in order; a later edit of the same field wins, except among the members of one
    // line that name one pair.
    std::vector<TFieldEdit> edits;
    // The edits that are members of a line (fields_json.h): the members that name one pair
    // are read as one field (pair_members.h). An edit not listed applies as it stands.
    std::vector<TLineMember> members;
    // prefix=URI declarations for schemas other than the common ones (--xmp-ns).
    std::vector<TXmpNamespace> namespaces;

    // Convenience builders for the faces.
    void SetInfo(std::string key, std::u16string text);
    void RemoveInfo(std::string key);
    void SetXmp(std::string name, std::vector<std::u16string> values, std::string language = {});
    void AddXmp(std::string name, std::vector<std::u16string> values);
    void RemoveXmp(std::string name, std::string language = {});
};

// Why an edit is refused.
enum class TFieldErrorKind {
    BadKey,          // not a valid PDF name (empty, longer than 127 bytes, a NUL byte)
    BadDate,         // a date that does not parse
    DateOutOfRange,  // a date that parses but names no real time (month 13, year 10000 ...)
    BadTrapped,      // /Trapped other than True, False, Unknown
    BadName,         // an XMP name that is not prefix:Name with an XML name on each side
    UnknownPrefix,   // a prefix that is no common schema and has no namespaces declaration
    BadNamespace,    // a declaration that is not prefix=URI, or redeclares a common prefix
    BadLanguage,     // a language that is no RFC 3066 language tag
    TextTooLong,     // text longer than 32767 bytes as written (PDF text string or UTF-8)
    ReadOnly,        // a property of a read-only schema (pdfaid), or a structure's field
                     // (a path with "/" or "[")
    NotAList,        // AddXmp to a property that is not a Bag or Seq
    XmpUnreadable,   // an XMP edit for a file whose packet could not be read
};

struct TFieldError {
    // The edit refused: an index into TFieldEdits::edits, or into TFieldEdits::namespaces
    // when inNamespaces (a bad declaration).
    size_t index = 0;
    bool inNamespaces = false;
    TFieldErrorKind kind = TFieldErrorKind::BadKey;
    // A sentence for a person, naming the field: "CreationDate: "2024-13-01" is no date in
    // range (month 13)".
    std::string message;
};

// Checks every edit without a file: names, keys, dates, /Trapped, prefixes, languages,
// lengths, read-only schemas. Empty when all are fine. What needs the file (NotAList,
// XmpUnreadable) is found by SetDocumentFields.
std::vector<TFieldError> CheckFieldEdits(const TFieldEdits& edits);

// CheckFieldEdits without the refusals of setting a read-only property or a structure's
// field, which SetDocumentFields makes only when the value would change: what a face checks
// before handing a line of every field (as 'info --json --all' writes it) to the save.
std::vector<TFieldError> CheckFieldEditsForSave(const TFieldEdits& edits);

// Checks the edits (nothing is read or written when one is refused: the result's saveFailed
// and saveReason give the first error, invalidEdit is set; setting a read-only property or a
// structure's field to the value it already holds is no error, so that a line of every field
// reads back), loads the file, applies the edits
// and saves: in place when target is empty, else to target; request chooses how a signed
// file is saved (save_choice.h). Never throws.
TEditResult SetDocumentFields(const std::u16string& path, const std::u16string& target,
                              const std::u16string& password, const TFieldEdits& edits,
                              const TSaveRequest& request = {});

// The date as the PDF date written to /Info ("D:20240501103000+02'00'"), from ISO 8601 or a
// PDF date; nullopt when it does not parse or is out of range (CheckFieldEdits says why).
std::optional<std::u16string> PdfDateOfUserDate(const std::u16string& text);
// The same date in ISO 8601 ("2024-05-01T10:30:00+02:00"), as XMP holds it.
std::optional<std::u16string> IsoDateOfUserDate(const std::u16string& text);

}  // namespace tallowin::facts
