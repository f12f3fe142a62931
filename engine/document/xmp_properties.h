// Every property of an XMP packet as plain records, and the edits of one property by its
// namespace and name: read by TPDFLibraryXMP::Properties, changed by SetProperty, AddItems
// and DeleteProperty (xmp_properties.cpp).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace tallowin {

enum class TXmpForm { Simple, Bag, Seq, Alt };

struct TXmpNamespaceDeclaration {
    std::string prefix;
    std::string uri;
};

// One property, or one field of a structure (path "a:B/c:D", "a:B[2]/c:D").
struct TXmpPropertyRecord {
    std::string namespaceUri;
    std::string prefix;
    std::string path;
    std::vector<TXmpNamespaceDeclaration> pathNamespaces;
    TXmpForm form = TXmpForm::Simple;
    std::vector<std::u16string> values;
    // Alt: the language of each value.
    std::vector<std::string> languages;
};

// A top-level property: its namespace, the prefix to declare when the packet has none for it,
// and its local name.
struct TXmpPropertyName {
    std::string namespaceUri;
    std::string prefix;
    std::string name;
};

enum class TXmpEditStatus {
    Done,
    // The property already holds what the edit gives: nothing changed.
    Unchanged,
    // Items added to, or several values given for, a property that is no list.
    NotAList,
    // A language given for a property that is no language alternative.
    NotAnAlternative,
    // The packet could not be read: it is kept as it is and cannot be edited.
    Unreadable,
};

// Whether the text is an XML name without a colon (a prefix or a local name).
bool IsXmpNamePart(const std::string& text);

}  // namespace tallowin
