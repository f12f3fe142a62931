/*
 * Maps field names to the values a TDocumentFields holds, and back. FieldText looks a name up as
 * an information entry, an XMP property, or either side of a known pair. ListText and ListItems
 * turn lists into one line of "; "-joined text and back. DeclarePrefix and NamespaceInFile supply
 * the namespace an XMP edit needs.
 */
#include "app/field_values.h"

#include <algorithm>

#include "facts/display_texts.h"

namespace tallowin::app {

namespace {

constexpr std::u16string_view kListSeparator = u"; ";

std::u16string Trimmed(std::u16string_view text) {
    // Only space, tab, newline and carriage return count as blank; other whitespace stays.
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return std::u16string(text);
}

const TInfoField* FindInfo(const TDocumentFields& fields, std::string_view key) {
    for (const TInfoField& entry : fields.info) {
        if (entry.key == key) return &entry;
    }
    return nullptr;
}

}  // namespace

bool IsXmpName(std::string_view name) {
    return name.find(':') != std::string_view::npos;
}

std::string PrefixOf(std::string_view name) {
    return std::string(name.substr(0, name.find(':')));
}

std::u16string ListText(const std::vector<std::u16string>& items) {
    std::u16string text;
    for (size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += kListSeparator;
        text += items[i];
    }
    return text;
}

std::vector<std::u16string> ListItems(const std::u16string& text) {
    std::vector<std::u16string> items;
    size_t start = 0;
    // The <= lets the text after the last ';' be read as an item. "a; ;b;" yields "a" and "b", and
    // empty text yields no items.
    while (start <= text.size()) {
        size_t end = text.find(u';', start);
        if (end == std::u16string::npos) end = text.size();
        std::u16string item = Trimmed(std::u16string_view(text).substr(start, end - start));
        if (!item.empty()) items.push_back(std::move(item));
        start = end + 1;
    }
    return items;
}

std::u16string XmpText(const TXmpField& field, const std::string& language) {
    if (field.values.empty()) return {};
    if (field.form == TXmpForm::Bag || field.form == TXmpForm::Seq) return ListText(field.values);
    if (field.form != TXmpForm::Alt) return field.values.front();
    // An Alt field is searched for the wanted language. With no language asked, an Alt that lacks
    // "x-default" falls back to its first value; a named language that is missing gives empty
    // text.
    const std::string wanted = language.empty() ? "x-default" : language;
    for (size_t i = 0; i < field.languages.size() && i < field.values.size(); ++i) {
        if (field.languages[i] == wanted) return field.values[i];
    }
    return language.empty() ? field.values.front() : std::u16string();
}

const TFieldPair* PairOf(std::string_view name) {
    if (const TFieldPair* pair = PairOfInfoKey(name)) return pair;
    return PairOfXmpPath(name);
}

const TXmpField* FindXmp(const TDocumentFields& fields, std::string_view path) {
    for (const TXmpField& field : fields.xmp) {
        if (field.path == path) return &field;
    }
    return nullptr;
}

std::string NamespaceInFile(const TDocumentFields& fields, std::string_view prefix) {
    for (const TXmpField& field : fields.xmp) {
        // Fields are searched in order, and each field's own prefix is checked before the prefixes
        // declared on its path; the first match wins.
        if (field.prefix == prefix) return field.namespaceUri;
        for (const TXmpNamespace& declared : field.pathNamespaces) {
            if (declared.prefix == prefix) return declared.uri;
        }
    }
    return {};
}

std::optional<std::u16string> FieldText(const TDocumentFields& fields, std::string_view name) {
    const TFieldPair* pair = PairOf(name);
    const std::string_view infoKey = pair != nullptr ? pair->infoKey : name;
    const std::string_view xmpPath = pair != nullptr ? pair->xmpPath : name;
    std::optional<std::u16string> text;
    // A name with a colon and no pair is looked up only in the XMP, and any other unpaired name
    // only in the information entries. A paired name tries the entry first, then the property.
    if (pair != nullptr || !IsXmpName(name)) {
        if (const TInfoField* entry = FindInfo(fields, infoKey)) text = entry->text;
    }
    if (!text && (pair != nullptr || IsXmpName(name))) {
        if (const TXmpField* field = FindXmp(fields, xmpPath)) return XmpText(*field);
    }
    // Date formatting applies only to text from an information entry; a value found in the XMP has
    // already been returned as it stands.
    if (text && pair != nullptr && pair->date) return PdfDateText(*text);
    return text;
}

bool DeclarePrefix(TFieldEdits& edits, const std::string& prefix, const std::string& uri) {
    // Nothing is declared for an empty URI or for a prefix in kXmpSchemas, and a prefix already in
    // the edits keeps its first URI.
    if (uri.empty()) return false;
    for (const TXmpSchema& schema : kXmpSchemas) {
        if (prefix == schema.prefix) return false;
    }
    const bool declared =
        std::any_of(edits.namespaces.begin(), edits.namespaces.end(),
                    [&](const TXmpNamespace& known) { return known.prefix == prefix; });
    if (declared) return false;
    edits.namespaces.push_back({prefix, uri});
    return true;
}

}  // namespace tallowin::app
