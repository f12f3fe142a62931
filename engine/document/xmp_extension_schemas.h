// The descriptions of schemas an archival file's packet carries for properties that no
// predefined schema defines (the pdfaExtension:schemas container), as plain records.
#pragma once

#include <string>
#include <vector>

namespace tallowin {

struct TXmpPropertyDescriptionRecord {
    std::string name;
    // "Text", "seq Text", "bag Text", "Lang Alt", ...
    std::string valueType;
    // "external" or "internal".
    std::string category;
    std::string description;
};

struct TXmpSchemaDescriptionRecord {
    // A human-readable name of the schema.
    std::string schema;
    std::string namespaceUri;
    std::string prefix;
    std::vector<TXmpPropertyDescriptionRecord> properties;
};

}  // namespace tallowin
