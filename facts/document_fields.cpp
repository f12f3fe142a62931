/*
 * Checks and applies edits to a PDF's document information entries and XMP properties, keeping the
 * nine paired fields (an /Info key and its XMP property) in step on both sides. CheckFieldEdits
 * validates declared namespaces and every edit without a file, and Resolve gives checking and
 * applying the same reading of a "prefix:Name". SetDocumentFields repeats the check, then, inside
 * EditFile, reads the file's claims and refuses edits that would break them unless forced. It then
 * picks the pair members and hands the edits to TFieldApplier, which makes them in order and
 * records whether anything changed. ReadDocumentFields opens the file, asking again for a password
 * when needed, and copies the entries and properties out.
 */
#include "facts/document_fields.h"

#include <algorithm>

#include "engine/api/library_codes.h"
#include "engine/api/metadata_fields.h"
#include "engine/api/pdf_library.h"
#include "engine/api/security_handler_name.h"
#include "engine/api/text_codec.h"
#include "facts/archival_rules.h"
#include "facts/edit_session.h"
#include "facts/pair_members.h"
#include "facts/unreadable_file.h"
#include "facts/utf_text.h"

namespace tallowin::facts {

namespace {

// Namespace names of the common schemas; SchemaOfPrefix finds them through kXmpSchemas, and
// kPdfaid is also the one namespace IsReadOnlyUri treats as read-only.
constexpr const char* kDc = "http://purl.org/dc/elements/1.1/";
constexpr const char* kXmp = "http://ns.adobe.com/xap/1.0/";
constexpr const char* kPdf = "http://ns.adobe.com/pdf/1.3/";
constexpr const char* kXmpRights = "http://ns.adobe.com/xap/1.0/rights/";
constexpr const char* kXmpMM = "http://ns.adobe.com/xap/1.0/mm/";
constexpr const char* kPhotoshop = "http://ns.adobe.com/photoshop/1.0/";
constexpr const char* kPdfaid = "http://www.aiim.org/pdfa/ns/id/";

// The longest text written: the implementation limit of a PDF string in bytes, applied to
// XMP values (as UTF-8) too, so that every value fits both sides of a pair.
constexpr size_t kMaxTextBytes = 32767;
// A PDF name holds at most 127 bytes.
constexpr size_t kMaxNameBytes = 127;

// The form of the common properties that are not simple values.
struct TKnownForm {
    const char* uri;
    const char* name;
    TXmpForm form;
};
// Consulted by KnownForm only when a property is created outside a pair. A property found here
// takes this form even when the edit names another; one not found takes the edit's form, or Simple
// for SetXmp and Bag for AddXmp.
constexpr TKnownForm kKnownForms[] = {
    {kDc, "contributor", TXmpForm::Bag},
    {kDc, "creator", TXmpForm::Seq},
    {kDc, "date", TXmpForm::Seq},
    {kDc, "description", TXmpForm::Alt},
    {kDc, "language", TXmpForm::Bag},
    {kDc, "publisher", TXmpForm::Bag},
    {kDc, "relation", TXmpForm::Bag},
    {kDc, "rights", TXmpForm::Alt},
    {kDc, "subject", TXmpForm::Bag},
    {kDc, "title", TXmpForm::Alt},
    {kDc, "type", TXmpForm::Bag},
    {kXmp, "Advisory", TXmpForm::Bag},
    {kXmp, "Identifier", TXmpForm::Bag},
    {kXmpRights, "Owner", TXmpForm::Bag},
    {kXmpRights, "UsageTerms", TXmpForm::Alt},
    {kPhotoshop, "SupplementalCategories", TXmpForm::Bag},
};

// An XMP name resolved: namespace, prefix, local name; or why it cannot be.
struct TResolvedName {
    std::string uri;
    std::string prefix;
    std::string local;
    // Set by Resolve only once the namespace is known; when true, Resolve also returns the
    // read-only message, with uri, prefix and local already filled.
    bool readOnly = false;
};

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

// A linear scan comparing prefixes exactly and case-sensitively; declared namespaces are never
// consulted, so a common prefix can't be redefined.
const TXmpSchema* SchemaOfPrefix(std::string_view prefix) {
    for (const TXmpSchema& schema : kXmpSchemas)
        if (prefix == schema.prefix) return &schema;
    return nullptr;
}

// Read-only-ness is decided by this comparison alone, both when resolving edits and when marking
// read fields.
bool IsReadOnlyUri(const std::string& uri) {
    return uri == kPdfaid;
}

// "prefix:Name" resolved through the common schemas and the declarations; an empty message
// when it resolved.
std::string Resolve(const std::string& name, const std::vector<TXmpNamespace>& declared,
                    TResolvedName& resolved, TFieldErrorKind& kind) {
    // A slash or bracket marks a path into a structure or array item. The check comes before the
    // colon split, so a path with several colons still reports ReadOnly rather than BadName.
    if (name.find_first_of("/[") != std::string::npos) {
        kind = TFieldErrorKind::ReadOnly;
        return name + ": a field of a structure is read-only";
    }
    // Split at the first colon: "dc:title" gives prefix "dc" and local "title"; a name without any
    // colon is BadName.
    const size_t colon = name.find(':');
    if (colon == std::string::npos || !IsXmpNamePart(name.substr(0, colon)) ||
        !IsXmpNamePart(name.substr(colon + 1))) {
        kind = TFieldErrorKind::BadName;
        return Quoted(name) + " is no XMP property name (prefix:Name)";
    }
    resolved.prefix = name.substr(0, colon);
    resolved.local = name.substr(colon + 1);
    // A common schema's prefix resolves first; NamespaceError refuses declaring such a prefix, so
    // declarations cannot shadow it.
    if (const TXmpSchema* schema = SchemaOfPrefix(resolved.prefix)) {
        resolved.uri = schema->uri;
    } else {
        // There is no break, so when a prefix is declared more than once the last declaration's
        // URI wins.
        for (const TXmpNamespace& ns : declared)
            if (ns.prefix == resolved.prefix) resolved.uri = ns.uri;
        if (resolved.uri.empty()) {
            kind = TFieldErrorKind::UnknownPrefix;
            return name + ": the prefix " + Quoted(resolved.prefix) +
                   " is no common schema; declare its namespace (PREFIX=URI)";
        }
    }
    resolved.readOnly = IsReadOnlyUri(resolved.uri);
    if (resolved.readOnly) {
        kind = TFieldErrorKind::ReadOnly;
        return name + ": the PDF/A identification schema is read-only";
    }
    return {};
}

// Matches by namespace and local name, not by prefix, so any prefix bound to a table namespace
// finds the same form.
TXmpForm KnownForm(const TResolvedName& name, TXmpForm fallback) {
    for (const TKnownForm& known : kKnownForms)
        if (name.uri == known.uri && name.local == known.name) return known.form;
    return fallback;
}

// RFC 3066 language tag: a primary part of 1 to 8 letters, subtags of 1 to 8 letters or
// digits, joined by hyphens; "x-default" is one.
bool IsLanguageTag(const std::string& tag) {
    // An empty tag is refused here; callers treat an empty language as "no language" before
    // calling.
    if (tag.empty()) return false;
    size_t start = 0;
    bool first = true;
    for (;;) {
        // Each part ends at the next hyphen or the end. "en-US" gives parts "en" and "US" and
        // passes; "en-" leaves a last part of length 0 and fails, as does a part of nine
        // characters.
        const size_t end = std::min(tag.find('-', start), tag.size());
        const size_t length = end - start;
        if (length < 1 || length > 8) return false;
        for (size_t i = start; i < end; ++i) {
            const char c = tag[i];
            const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            const bool digit = c >= '0' && c <= '9';
            // Digits are allowed only after the first part: "de-1996" passes, "1de" fails.
            if (!letter && !(digit && !first)) return false;
        }
        if (end == tag.size()) return true;
        first = false;
        start = end + 1;
    }
}

// Case-insensitive match on the bytes, returning the canonical name: "tRuE" gives "True". Any
// other text, the empty one included, gives nullopt.
std::optional<std::string> TrappedName(const std::u16string& text) {
    std::string value = ToUtf8(text);
    std::string lower = value;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (lower == "true") return std::string("True");
    if (lower == "false") return std::string("False");
    if (lower == "unknown") return std::string("Unknown");
    return std::nullopt;
}

// CheckDate decides. OutOfRange messages name the offending part from checked.part; every other
// failed check becomes BadDate, with examples of both accepted forms.
std::string DateError(const std::string& field, const std::u16string& text, TFieldErrorKind& kind) {
    // An empty date empties the value, as an empty text empties a string.
    if (text.empty()) return {};
    const TCheckedDate checked = CheckDate(text);
    if (checked.check == TDateCheck::Ok) return {};
    if (checked.check == TDateCheck::OutOfRange) {
        kind = TFieldErrorKind::DateOutOfRange;
        return field + ": " + Quoted(ToUtf8(text)) + " is out of range (" + checked.part + ")";
    }
    kind = TFieldErrorKind::BadDate;
    return field + ": " + Quoted(ToUtf8(text)) +
           " is no date (ISO 8601 such as 2024-05-01T10:30:00+02:00, or D:20240501103000+02'00')";
}

// Why one edit is refused; empty when it is fine.
std::string EditError(const TFieldEdit& edit, const std::vector<TXmpNamespace>& declared,
                      TFieldErrorKind& kind) {
    // The checks run in a fixed order (name, language, then removals end, then presence, length,
    // date, Trapped), and the first failure sets kind and the message.
    const bool isInfo =
        edit.kind == TFieldEditKind::SetInfo || edit.kind == TFieldEditKind::RemoveInfo;
    const TFieldPair* pair = nullptr;
    std::string field = edit.name;
    if (isInfo) {
        // Only length and the NUL byte are checked; any other bytes are accepted as a key.
        if (edit.name.empty() || edit.name.size() > kMaxNameBytes ||
            edit.name.find('\0') != std::string::npos) {
            kind = TFieldErrorKind::BadKey;
            return Quoted(edit.name) +
                   " is no valid information key (a PDF name of 1 to 127 bytes)";
        }
        // Null for any key outside the nine pairs, which then gets no date or Trapped checks.
        pair = PairOfInfoKey(edit.name);
    } else {
        TResolvedName resolved;
        std::string error = Resolve(edit.name, declared, resolved, kind);
        if (!error.empty()) return error;
        pair = PairOfXmpPath(edit.name);
        // The path text alone does not make a pair: it counts only when the prefix resolves to the
        // pair's namespace.
        if (pair != nullptr && resolved.uri != pair->namespaceUri) pair = nullptr;
        // The language is checked only for XMP edits; SetInfo and RemoveInfo carry none.
        if (!edit.language.empty() && !IsLanguageTag(edit.language)) {
            kind = TFieldErrorKind::BadLanguage;
            return field + ": " + Quoted(edit.language) + " is no language tag";
        }
    }
    // Removals carry no values, so presence, length, date and Trapped checks don't apply to them.
    if (edit.kind == TFieldEditKind::RemoveInfo || edit.kind == TFieldEditKind::RemoveXmp)
        return {};
    // SetXmp may come without values (SetXmp writes one empty value then); SetInfo and AddXmp need
    // at least one.
    if (edit.values.empty() && edit.kind != TFieldEditKind::SetXmp) {
        kind = TFieldErrorKind::NotAList;
        return field + ": no value given";
    }
    for (const std::u16string& value : edit.values) {
        // Measured as stored: the PDF text-string encoding for /Info, UTF-8 for XMP. For example,
        // 20,000 characters of two UTF-8 bytes each make 40,000 bytes and are refused for XMP.
        const size_t bytes = isInfo ? EncodeTextString(value).size() : ToUtf8(value).size();
        if (bytes > kMaxTextBytes) {
            kind = TFieldErrorKind::TextTooLong;
            return field + ": the text is too long (" + std::to_string(bytes) + " bytes; at most " +
                   std::to_string(kMaxTextBytes) + ")";
        }
    }
    // Each value of a paired date is checked; DateError lets an empty one through.
    if (pair != nullptr && pair->date) {
        for (const std::u16string& value : edit.values) {
            std::string error = DateError(field, value, kind);
            if (!error.empty()) return error;
        }
    }
    // The Trapped check applies both to the /Info key and to pdf:Trapped, since either finds the
    // pair; an empty value passes because it removes the entry.
    if (pair != nullptr && std::string_view(pair->infoKey) == "Trapped") {
        for (const std::u16string& value : edit.values) {
            if (!value.empty() && !TrappedName(value)) {
                kind = TFieldErrorKind::BadTrapped;
                return field + ": " + Quoted(ToUtf8(value)) + " is not True, False or Unknown";
            }
        }
    }
    return {};
}

// Checks a declaration from the CLI's PREFIX=URI form: a valid prefix that no common schema owns,
// and an absolute URI.
std::string NamespaceError(const TXmpNamespace& ns) {
    if (!IsXmpNamePart(ns.prefix)) return Quoted(ns.prefix) + " is no namespace prefix";
    if (SchemaOfPrefix(ns.prefix) != nullptr)
        return "the prefix " + Quoted(ns.prefix) + " is a common schema's and cannot be declared";
    // A namespace name is an absolute URI: a scheme, a colon, and no character XML or URIs
    // forbid.
    const size_t colon = ns.uri.find(':');
    // The scheme is the text before the first colon, non-empty and made of letters, digits, '+',
    // '-' or '.': "urn:x:ns" passes, ":ns" fails at the zero-length scheme.
    const bool scheme =
        colon != std::string::npos && colon > 0 &&
        std::all_of(ns.uri.begin(), ns.uri.begin() + static_cast<long>(colon), [](unsigned char c) {
            return std::isalnum(c) || c == '+' || c == '-' || c == '.';
        });
    // Forbidden characters are sought in the whole URI, so "urn:a b" fails on its space.
    if (!scheme || ns.uri.find_first_of("<>\"&{} \t\r\n") != std::string::npos)
        return ns.prefix + ": " + Quoted(ns.uri) + " is no namespace URI";
    return {};
}

// ---- applying ------------------------------------------------------------------------------

TXmpPropertyForm ApiForm(TXmpForm form) {
    // Any form other than Bag, Seq or Alt is written as a simple value.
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

TXmpForm FactsForm(TXmpPropertyForm form) {
    // The reverse of ApiForm, used when fields are read out.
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

// The values a top-level property holds now; nullopt when the packet has none.
std::optional<TXmpPropertyInfo> CurrentProperty(TPDFLibrary& library, const std::string& uri,
                                                const std::string& local) {
    // Reads every property each call. A match needs the namespace and the text after the first
    // colon of the path, so the file may use another prefix for the same namespace.
    std::vector<TXmpPropertyInfo> properties;
    GetXmpProperties(library, properties);
    for (TXmpPropertyInfo& property : properties) {
        const size_t colon = property.path.find(':');
        if (property.namespaceUri == uri && colon != std::string::npos &&
            property.path.compare(colon + 1, std::string::npos, local) == 0)
            return std::move(property);
    }
    return std::nullopt;
}

std::optional<TInformationEntry> CurrentEntry(TPDFLibrary& library, const std::string& key) {
    // The first entry whose key matches exactly.
    for (TInformationEntry& entry : GetInformationEntries(library))
        if (entry.key == key) return std::move(entry);
    return std::nullopt;
}

// Folds a list into the single /Info text: {"Ann", "Bob"} gives "Ann; Bob"; no values give an
// empty text.
std::u16string Joined(const std::vector<std::u16string>& values) {
    std::u16string text;
    for (const std::u16string& value : values) {
        if (!text.empty()) text += u"; ";
        text += value;
    }
    return text;
}

// Makes the edits on an open library, holding references to it and to the edits, so it must not
// outlive either. Refusals stop the run; edits made before a refusal stay made on the library.
class TFieldApplier {
  public:
    TFieldApplier(TPDFLibrary& library, const TFieldEdits& edits)
        : library_(library), edits_(edits) {}

    // Applies every edit but the stale members of a line; false with the refusal when one
    // cannot be made.
    bool Apply(const std::vector<bool>& stale, std::string& refusal) {
        // stale is indexed like the edits and needs at least as many items.
        for (size_t i = 0; i < edits_.edits.size(); ++i) {
            if (!stale[i] && !ApplyOne(edits_.edits[i], refusal)) return false;
        }
        return true;
    }

    bool Changed() const { return changed_; }

  private:
    // Changed marks the run as having changed something; Unchanged passes; every other outcome
    // becomes a refusal naming the field and stops Apply.
    bool Note(TFieldEditOutcome outcome, const std::string& field, std::string& refusal) {
        switch (outcome) {
            case TFieldEditOutcome::Changed:
                changed_ = true;
                return true;
            case TFieldEditOutcome::Unchanged:
                return true;
            case TFieldEditOutcome::NotAList:
                refusal = field + ": the property is not a list (Bag or Seq) and takes one value";
                return false;
            case TFieldEditOutcome::NotAnAlternative:
                refusal = field + ": the property has no values per language";
                return false;
            case TFieldEditOutcome::XmpUnreadable:
                refusal = field + ": the file's XMP packet cannot be read, so it is kept as it is";
                return false;
            default:
                refusal = field + ": the edit failed";
                return false;
        }
    }

    // The namespace comes from the pair itself; the path splits at its colon: "dc:title" gives the
    // dc namespace, prefix "dc" and name "title".
    TXmpPropertyKey KeyOf(const TFieldPair& pair) const {
        const std::string path = pair.xmpPath;
        const size_t colon = path.find(':');
        return {pair.namespaceUri, path.substr(0, colon), path.substr(colon + 1)};
    }

    // The resolution message is not looked at; edits reach here only after CheckFieldEditsForSave,
    // and a read-only name still comes back resolved.
    TXmpPropertyKey KeyOf(const std::string& name) const {
        TResolvedName resolved;
        TFieldErrorKind kind{};
        Resolve(name, edits_.namespaces, resolved, kind);
        return {resolved.uri, resolved.prefix, resolved.local};
    }

    // The /Info side of a pair (or a plain entry) set to the text.
    TFieldEditOutcome SetInfoSide(const std::string& key, const std::u16string& text) {
        // An empty /Trapped says nothing: the entry goes.
        if (key == "Trapped")
            return text.empty() ? RemoveInformationEntry(library_, key)
                                : SetInformationName(library_, key, *TrappedName(text));
        // The Trapped branch above dereferences TrappedName because EditError refused any
        // non-empty value that is not a Trapped name.
        const TFieldPair* pair = PairOfInfoKey(key);
        if (pair != nullptr && pair->date) {
            // The modification date is kept before ModDate is written, so that the date written
            // here is the one the file keeps.
            if (key == "ModDate") KeepModificationDate(library_);
            // Dates go to /Info in the PDF form whatever form the user wrote.
            return SetInformationText(library_, key, ToUtf16(CheckDate(text).pdfDate));
        }
        return SetInformationText(library_, key, text);
    }

    // The XMP side of a pair set from the entry's text.
    TFieldEditOutcome SetXmpSide(const TFieldPair& pair, const std::u16string& text) {
        std::u16string value = text;
        // The XMP side takes the ISO form of a date and the canonical Trapped name.
        if (pair.date) value = ToUtf16(CheckDate(text).isoDate);
        if (std::string_view(pair.infoKey) == "Trapped" && !text.empty())
            value = ToUtf16(*TrappedName(text));
        // Always one value with no language, so an Author text "Ann; Bob" becomes a single
        // dc:creator item.
        return SetXmpProperty(library_, KeyOf(pair), ApiForm(pair.form), {value}, std::string());
    }

    bool ApplyOne(const TFieldEdit& edit, std::string& refusal) {
        const TFieldPair* pair = nullptr;
        switch (edit.kind) {
            case TFieldEditKind::SetInfo: {
                pair = PairOfInfoKey(edit.name);
                // front() has a value: EditError refuses a SetInfo without one.
                const std::u16string& text = edit.values.front();
                // The text the entry already reads as (a missing one reads as empty, as the
                // six strings always have): nothing changes, on either side.
                const auto entry = CurrentEntry(library_, edit.name);
                // Only string entries (empty type) compare by text, plus a /Trapped stored as a
                // name. A /Trapped name True set to "True" is unchanged, while another typed entry
                // with the same text is rewritten as a string.
                if (entry
                        ? entry->text == text && (entry->type.empty() ||
                                                  (edit.name == "Trapped" && entry->type == "name"))
                        : text.empty())
                    return true;
                const TFieldEditOutcome info = SetInfoSide(edit.name, text);
                if (!Note(info, edit.name, refusal)) return false;
                // Plain keys have no XMP side, and an unchanged /Info side leaves XMP untouched
                // too.
                if (pair == nullptr || info == TFieldEditOutcome::Unchanged) return true;
                const TFieldEditOutcome xmp = SetXmpSide(*pair, text);
                // A packet that cannot be read is kept; the entry is still saved.
                return xmp == TFieldEditOutcome::XmpUnreadable || Note(xmp, pair->xmpPath, refusal);
            }
            case TFieldEditKind::RemoveInfo: {
                pair = PairOfInfoKey(edit.name);
                // As when setting it, the modification date is kept before ModDate goes.
                if (edit.name == "ModDate") KeepModificationDate(library_);
                if (!Note(RemoveInformationEntry(library_, edit.name), edit.name, refusal))
                    return false;
                if (pair == nullptr) return true;
                // The empty language removes the whole property, every language included.
                const TFieldEditOutcome xmp = RemoveXmpProperty(library_, KeyOf(*pair), {});
                return xmp == TFieldEditOutcome::XmpUnreadable || Note(xmp, pair->xmpPath, refusal);
            }
            case TFieldEditKind::SetXmp:
                // Only SetXmp reaches a read-only name: CheckFieldEditsForSave lets through
                // ReadOnly errors of SetXmp only, so AddXmp and RemoveXmp of one never get here.
                if (IsReadOnlyName(edit.name)) return ReadOnlyUnchanged(edit, refusal);
                return SetXmp(edit, refusal);
            case TFieldEditKind::AddXmp:
                return AddXmp(edit, refusal);
            case TFieldEditKind::RemoveXmp: {
                const TXmpPropertyKey key = KeyOf(edit.name);
                pair = PairOfXmpPath(edit.name);
                if (pair != nullptr && key.namespaceUri != pair->namespaceUri) pair = nullptr;
                // No language or x-default removes the whole property and its /Info entry; any
                // other language removes that value only: removing dc:title for "de" keeps Title.
                const bool whole = edit.language.empty() || edit.language == "x-default";
                if (pair != nullptr && whole) {
                    if (std::string_view(pair->infoKey) == "ModDate")
                        KeepModificationDate(library_);
                    if (!Note(RemoveXmpProperty(library_, key, {}), edit.name, refusal))
                        return false;
                    return Note(RemoveInformationEntry(library_, pair->infoKey), pair->infoKey,
                                refusal);
                }
                return Note(RemoveXmpProperty(library_, key, edit.language), edit.name, refusal);
            }
        }
        return true;
    }

    // kind counts only when a message came back, since Resolve leaves it untouched on success.
    bool IsReadOnlyName(const std::string& name) const {
        TResolvedName resolved;
        TFieldErrorKind kind{};
        return !Resolve(name, edits_.namespaces, resolved, kind).empty() &&
               kind == TFieldErrorKind::ReadOnly;
    }

    // A read-only property or structure field set to what it holds (a line of every field
    // read back) changes nothing; any other value is refused.
    bool ReadOnlyUnchanged(const TFieldEdit& edit, std::string& refusal) {
        std::vector<TXmpPropertyInfo> properties;
        GetXmpProperties(library_, properties);
        for (const TXmpPropertyInfo& property : properties) {
            if (property.path != edit.name) continue;
            if (edit.language.empty() && property.values == edit.values) return true;
            for (size_t i = 0; i < property.languages.size() && i < property.values.size(); ++i) {
                if (property.languages[i] == edit.language && edit.values.size() == 1 &&
                    property.values[i] == edit.values[0])
                    return true;
            }
        }
        TFieldErrorKind kind{};
        TResolvedName resolved;
        refusal = Resolve(edit.name, edits_.namespaces, resolved, kind);
        return false;
    }

    bool SetXmp(const TFieldEdit& edit, std::string& refusal) {
        const TXmpPropertyKey key = KeyOf(edit.name);
        const TFieldPair* pair = PairOfXmpPath(edit.name);
        if (pair != nullptr && key.namespaceUri != pair->namespaceUri) pair = nullptr;
        std::vector<std::u16string> values = edit.values;
        // No values write one empty value, which EditError allowed for SetXmp only.
        if (values.empty()) values.emplace_back();
        // The values the property already holds, as given: nothing changes, on either side.
        if (const auto current = CurrentProperty(library_, key.namespaceUri, key.name)) {
            // An Alt counts as unchanged only when it holds just x-default: dc:title with
            // x-default "Report" set to {"Report"} is a no-op, but with a "de" value too it is
            // rewritten.
            if (edit.language.empty() && current->values == values &&
                (current->form != TXmpPropertyForm::Alt ||
                 (current->languages.size() == 1 && current->languages[0] == "x-default")))
                return true;
        }
        TResolvedName resolved{key.namespaceUri, key.prefix, key.name, false};
        // The form matters only when the property is new: the pair's form first, then the table,
        // then the edit's form, then Simple.
        const TXmpForm formIfNew = pair != nullptr
                                       ? pair->form
                                       : KnownForm(resolved, edit.form.value_or(TXmpForm::Simple));
        std::vector<std::u16string> written = values;
        // A paired date writes only its first value, in ISO form; the Trapped pair writes the
        // canonical name unless the value is empty.
        if (pair != nullptr && pair->date) written = {ToUtf16(CheckDate(values[0]).isoDate)};
        if (pair != nullptr && std::string_view(pair->infoKey) == "Trapped" && !values[0].empty())
            written = {ToUtf16(*TrappedName(values[0]))};
        const TFieldEditOutcome xmp =
            SetXmpProperty(library_, key, ApiForm(formIfNew), written, edit.language);
        if (!Note(xmp, edit.name, refusal)) return false;
        const bool defaultValue = edit.language.empty() || edit.language == "x-default";
        // /Info follows only a changed default-language value: dc:creator set to {"Ann", "Bob"}
        // writes Author "Ann; Bob", while a "de" title leaves Title alone.
        if (pair == nullptr || xmp == TFieldEditOutcome::Unchanged || !defaultValue) return true;
        return Note(SetInfoSide(pair->infoKey, Joined(values)), pair->infoKey, refusal);
    }

    bool AddXmp(const TFieldEdit& edit, std::string& refusal) {
        const TXmpPropertyKey key = KeyOf(edit.name);
        const TFieldPair* pair = PairOfXmpPath(edit.name);
        if (pair != nullptr && key.namespaceUri != pair->namespaceUri) pair = nullptr;
        TResolvedName resolved{key.namespaceUri, key.prefix, key.name, false};
        const TXmpForm formIfNew =
            pair != nullptr ? pair->form : KnownForm(resolved, edit.form.value_or(TXmpForm::Bag));
        const TFieldEditOutcome xmp = AddXmpItems(library_, key, ApiForm(formIfNew), edit.values);
        if (!Note(xmp, edit.name, refusal)) return false;
        if (pair == nullptr || xmp == TFieldEditOutcome::Unchanged) return true;
        // /Info gets every item the property now holds, read back: adding "Cy" to {"Ann", "Bob"}
        // sets Author "Ann; Bob; Cy"; a property that can't be read back empties it.
        const auto current = CurrentProperty(library_, key.namespaceUri, key.name);
        return Note(SetInfoSide(pair->infoKey, current ? Joined(current->values) : u""),
                    pair->infoKey, refusal);
    }

    TPDFLibrary& library_;
    const TFieldEdits& edits_;
    bool changed_ = false;
};

// The namespaces of the XMP properties the edits name.
std::vector<std::string> TouchedNamespaces(const TFieldEdits& edits) {
    // Each URI once, in first-seen order; names that do not resolve, read-only ones included, are
    // left out.
    std::vector<std::string> uris;
    for (const TFieldEdit& edit : edits.edits) {
        if (edit.kind == TFieldEditKind::SetInfo || edit.kind == TFieldEditKind::RemoveInfo)
            continue;
        TResolvedName resolved;
        TFieldErrorKind kind{};
        if (!Resolve(edit.name, edits.namespaces, resolved, kind).empty()) continue;
        if (std::find(uris.begin(), uris.end(), resolved.uri) == uris.end())
            uris.push_back(resolved.uri);
    }
    return uris;
}

// Why an edit would break a standard the file claims: a property a predefined PDF/A schema
// does not define or a value of the wrong type for it, a PDF/X /Trapped other than True or
// False. Empty when every edit keeps the claims.
std::string ClaimRefusal(const TClaims& claims, const TFieldEdits& edits) {
    for (const TFieldEdit& edit : edits.edits) {
        const bool isInfo =
            edit.kind == TFieldEditKind::SetInfo || edit.kind == TFieldEditKind::RemoveInfo;
        TResolvedName resolved;
        TFieldErrorKind kind{};
        // An XMP edit whose name does not resolve (a read-only one let through for the file check)
        // has no claim to break.
        if (!isInfo && !Resolve(edit.name, edits.namespaces, resolved, kind).empty()) continue;
        const bool trapped = isInfo ? edit.name == "Trapped"
                                    : resolved.uri == kPdf && resolved.local == "Trapped";
        // Under a PDF/X claim, removing /Trapped, setting it empty or to Unknown is refused:
        // SetInfo("Trapped", "") on such a file gives the message below.
        if (claims.pdfxInfo && trapped) {
            const bool removes =
                edit.kind == TFieldEditKind::RemoveInfo || edit.kind == TFieldEditKind::RemoveXmp;
            const auto value = removes || edit.values.empty() ? std::nullopt
                                                               : TrappedName(edit.values.front());
            if (!value || *value == "Unknown")
                return edit.name + ": PDF/X requires /Trapped True or False (the file claims " +
                       claims.pdfxVersion + ")";
        }
        // The predefined-schema check covers only XMP sets and adds, and only when the claims need
        // extension schemas.
        if (isInfo || !claims.NeedsExtensionSchemas() || edit.kind == TFieldEditKind::RemoveXmp)
            continue;
        // A pair's date is written in the XMP form, whatever form it was given in.
        const TFieldPair* pair = PairOfXmpPath(edit.name);
        // Date pairs are skipped because their value is rewritten to the ISO form before it is
        // stored.
        if (pair != nullptr && pair->date) continue;
        std::string why =
            PredefinedPropertyRefusal(claims.pdfaPart, resolved.uri, resolved.local, edit.values);
        if (!why.empty())
            return edit.name + ": " + why + " (the file claims " + claims.Labels().front() + ")";
    }
    return {};
}

}  // namespace

// The nine pairs: /Info key, XMP path, namespace, the XMP form, and whether the value is a date.
// The /Info side is always one text whatever the XMP form.
const TFieldPair kFieldPairs[kFieldPairCount] = {
    {"Title", "dc:title", kDc, TXmpForm::Alt, false},
    {"Author", "dc:creator", kDc, TXmpForm::Seq, false},
    {"Subject", "dc:description", kDc, TXmpForm::Alt, false},
    {"Keywords", "pdf:Keywords", kPdf, TXmpForm::Simple, false},
    {"Creator", "xmp:CreatorTool", kXmp, TXmpForm::Simple, false},
    {"Producer", "pdf:Producer", kPdf, TXmpForm::Simple, false},
    {"CreationDate", "xmp:CreateDate", kXmp, TXmpForm::Simple, true},
    {"ModDate", "xmp:ModifyDate", kXmp, TXmpForm::Simple, true},
    {"Trapped", "pdf:Trapped", kPdf, TXmpForm::Simple, false},
};

// The third value is true for pdfaid alone.
const TXmpSchema kXmpSchemas[kXmpSchemaCount] = {
    {"dc", kDc, false},        {"xmp", kXmp, false},
    {"pdf", kPdf, false},      {"xmpRights", kXmpRights, false},
    {"xmpMM", kXmpMM, false},  {"photoshop", kPhotoshop, false},
    {"pdfaid", kPdfaid, true},
};

// The first pair whose key matches exactly and case-sensitively.
const TFieldPair* PairOfInfoKey(std::string_view key) {
    for (const TFieldPair& pair : kFieldPairs)
        if (key == pair.infoKey) return &pair;
    return nullptr;
}

// Matches the path text only; callers compare the resolved namespace themselves.
const TFieldPair* PairOfXmpPath(std::string_view path) {
    for (const TFieldPair& pair : kFieldPairs)
        if (path == pair.xmpPath) return &pair;
    return nullptr;
}

// Each helper appends one edit, and Apply makes them in that order, so a later edit of a field
// acts on an earlier one's result. The form member stays empty in all five, leaving KnownForm's
// defaults to decide.
void TFieldEdits::SetInfo(std::string key, std::u16string text) {
    edits.push_back({TFieldEditKind::SetInfo, std::move(key), {std::move(text)}, {}, {}});
}
void TFieldEdits::RemoveInfo(std::string key) {
    edits.push_back({TFieldEditKind::RemoveInfo, std::move(key), {}, {}, {}});
}
void TFieldEdits::SetXmp(std::string name, std::vector<std::u16string> values,
                         std::string language) {
    edits.push_back(
        {TFieldEditKind::SetXmp, std::move(name), std::move(values), std::move(language), {}});
}
void TFieldEdits::AddXmp(std::string name, std::vector<std::u16string> values) {
    edits.push_back({TFieldEditKind::AddXmp, std::move(name), std::move(values), {}, {}});
}
void TFieldEdits::RemoveXmp(std::string name, std::string language) {
    edits.push_back({TFieldEditKind::RemoveXmp, std::move(name), {}, std::move(language), {}});
}

// Lists every error rather than stopping at the first: namespace errors first, flagged and indexed
// into namespaces, then edit errors indexed into edits.
std::vector<TFieldError> CheckFieldEdits(const TFieldEdits& edits) {
    std::vector<TFieldError> errors;
    for (size_t i = 0; i < edits.namespaces.size(); ++i) {
        std::string message = NamespaceError(edits.namespaces[i]);
        if (!message.empty())
            errors.push_back({i, true, TFieldErrorKind::BadNamespace, std::move(message)});
    }
    for (size_t i = 0; i < edits.edits.size(); ++i) {
        // A starting value only; each refusal path of EditError sets its own kind.
        TFieldErrorKind kind = TFieldErrorKind::BadKey;
        std::string message = EditError(edits.edits[i], edits.namespaces, kind);
        if (!message.empty()) errors.push_back({i, false, kind, std::move(message)});
    }
    return errors;
}

std::vector<TFieldError> CheckFieldEditsForSave(const TFieldEdits& edits) {
    std::vector<TFieldError> errors = CheckFieldEdits(edits);
    // A read-only property is refused when the edit would change it, which needs the file.
    std::erase_if(errors, [&](const TFieldError& error) {
        // Only SetXmp's ReadOnly errors are dropped; ReadOnlyUnchanged decides them once the file
        // is open.
        return error.kind == TFieldErrorKind::ReadOnly && !error.inNamespaces &&
               edits.edits[error.index].kind == TFieldEditKind::SetXmp;
    });
    return errors;
}

std::optional<std::u16string> PdfDateOfUserDate(const std::u16string& text) {
    // Checks once and returns the PDF form, or nullopt on any check but Ok; IsoDateOfUserDate
    // below does the same for the ISO form.
    const TCheckedDate checked = CheckDate(text);
    if (checked.check != TDateCheck::Ok) return std::nullopt;
    return ToUtf16(checked.pdfDate);
}

std::optional<std::u16string> IsoDateOfUserDate(const std::u16string& text) {
    const TCheckedDate checked = CheckDate(text);
    if (checked.check != TDateCheck::Ok) return std::nullopt;
    return ToUtf16(checked.isoDate);
}

TFieldsResult ReadDocumentFields(const std::u16string& path, const std::u16string& firstPassword,
                                 const TPasswordRequest& askPassword, int64_t readEnd) {
    TFieldsResult result;
    TPDFLibrary library;
    library.SetReadEnd(readEnd);
    std::u16string password = firstPassword;
    // LoadFromFile returns 1 on success. Only a password failure with a callback asks again, and
    // the loop repeats until the file opens, the failure is of another kind, or the user cancels.
    while (library.LoadFromFile(path, password) != 1) {
        result.failure = ClassifyOpenFailure(path, library.ErrorCode(), result.reason);
        if (result.failure != TFactsFailure::Password || !askPassword) return result;
        const auto typed = askPassword(path);
        if (!typed) {
            result.failure = TFactsFailure::Cancelled;
            return result;
        }
        password = *typed;
    }
    // Clears the failure and reason left by earlier wrong passwords.
    result.failure = TFactsFailure::None;
    result.reason.clear();
    // The password that opened the file, so that a later save can reuse it.
    result.password = password;
    for (TInformationEntry& entry : GetInformationEntries(library))
        result.fields.info.push_back(
            {std::move(entry.key), std::move(entry.text), std::move(entry.type)});
    std::vector<TXmpPropertyInfo> properties;
    // An unreadable packet is flagged, and whatever properties came back are still copied.
    result.fields.xmpUnreadable = !GetXmpProperties(library, properties);
    for (TXmpPropertyInfo& property : properties) {
        TXmpField field;
        // The same rules as Resolve: the PDF/A identification namespace and paths into structures
        // are read-only.
        field.readOnly = IsReadOnlyUri(property.namespaceUri) ||
                         property.path.find_first_of("/[") != std::string::npos;
        field.namespaceUri = std::move(property.namespaceUri);
        field.prefix = std::move(property.prefix);
        field.path = std::move(property.path);
        for (TXmpPrefix& ns : property.pathNamespaces)
            field.pathNamespaces.push_back({std::move(ns.prefix), std::move(ns.uri)});
        field.form = FactsForm(property.form);
        field.values = std::move(property.values);
        field.languages = std::move(property.languages);
        result.fields.xmp.push_back(std::move(field));
    }
    return result;
}

TEditResult SetDocumentFields(const std::u16string& path, const std::u16string& target,
                              const std::u16string& password, const TFieldEdits& edits,
                              const TSaveRequest& request) {
    // Returns on the first error, whose message becomes the save reason.
    for (const TFieldError& error : CheckFieldEditsForSave(edits)) {
        TEditResult result;
        result.saveFailed = true;
        result.invalidEdit = true;
        result.saveReason = error.message;
        return result;
    }
    return EditFile(path, target, password, request, [&](TPDFLibrary& library) {
        TEditStep step;
        // Claims are read before any edit, so the refusal and the note describe the file as it was
        // opened.
        const TClaims claims = ReadClaims(library);
        const std::string breaks = ClaimRefusal(claims, edits);
        // With force, the breaking edits are written and the break is reported in the note
        // instead.
        if (!breaks.empty() && !request.force) {
            step.refusal = breaks + "; --force writes it";
            step.invalidEdit = true;
            return step;
        }
        // Taken before the edits change the library.
        const std::string before = ClaimNoteBefore(library, claims);
        const TPairMemberChoice members = ChoosePairMembers(library, edits);
        TFieldApplier applier(library, edits);
        if (!members.refusal.empty()) {
            step.refusal = members.refusal;
            step.invalidEdit = true;
            return step;
        }
        // A refusal makes the step invalid.
        if (!applier.Apply(members.stale, step.refusal)) {
            step.invalidEdit = true;
            return step;
        }
        step.changed = applier.Changed();
        if (step.changed) {
            // Properties of schemas the claim does not predefine get their descriptions, and
            // a description whose schema left the file goes.
            KeepExtensionSchemas(library, claims, TouchedNamespaces(edits));
            step.note = before;
            if (!breaks.empty())
                step.note += (step.note.empty() ? "" : "; ") + std::string("the file's ") +
                             "claim no longer holds: " + breaks;
        }
        // A copy to another file that changes nothing keeps the modification date too.
        if (!step.changed) KeepModificationDate(library);
        return step;
    });
}

}  // namespace tallowin::facts
