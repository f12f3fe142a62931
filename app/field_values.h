// A field's value as the Properties dialog and the several-files window show it and take it
// back: fields are named as the command line names them ("Title", "dc:rights"), lists read
// as their items joined by "; ", dates as the main window shows them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "facts/document_fields.h"

namespace tallowin::app {

using namespace tallowin::facts;

// "prefix:Name" names an XMP property; any other name an information entry.
bool IsXmpName(std::string_view name);
// The prefix of an XMP name ("dc" of "dc:rights").
std::string PrefixOf(std::string_view name);

// A list's items joined by "; ", and back: each item trimmed, empty ones left out.
std::u16string ListText(const std::vector<std::u16string>& items);
std::vector<std::u16string> ListItems(const std::u16string& text);

// The text of one XMP property: a simple value, a list's items, or of an alternative its
// value for `language` ("x-default", else the first, when empty).
std::u16string XmpText(const TXmpField& field, const std::string& language = {});

// The pair an information key or an XMP path belongs to; nullptr when none.
const TFieldPair* PairOf(std::string_view name);

// What the file holds for a named field: the information entry, or the XMP property at that
// path; for one of a pair, whichever side the file has (the information entry first). A date
// shows as the main window shows it (2024/05/01 10:30:00 +02:00). nullopt when neither is
// there.
std::optional<std::u16string> FieldText(const TDocumentFields& fields, std::string_view name);

// The XMP property at `path` (top level), or nullptr.
const TXmpField* FindXmp(const TDocumentFields& fields, std::string_view path);

// The namespace a prefix stands for in the file's packet; empty when the packet has none.
std::string NamespaceInFile(const TDocumentFields& fields, std::string_view prefix);

// Adds `prefix`=`uri` to the edits' declarations unless the prefix is a common schema's or
// is declared already; returns whether it was added.
bool DeclarePrefix(TFieldEdits& edits, const std::string& prefix, const std::string& uri);

// A field the user adds: its name and, for a schema known by no prefix, its namespace.
struct TNewField {
    std::string name;
    std::string namespaceUri;
};

}  // namespace tallowin::app
