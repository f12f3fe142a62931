// What an archival file's metadata carries beyond its fields: the identification of the
// standards it claims, the descriptions of extension schemas in its packet, the namespaces its
// other packets (pages, images) use, and a strip that keeps what the claims need. No
// exception leaves these functions.
#pragma once

#include <string>
#include <vector>

#include "engine/api/metadata_fields.h"
#include "engine/api/pdf_library.h"

namespace tallowin {

// The identification a file gives, as written (empty when absent).
struct TConformanceIds {
    // pdfaid:part, pdfaid:conformance.
    std::string pdfaPart;
    std::string pdfaConformance;
    // pdfuaid:part.
    std::string pdfuaPart;
    // pdfxid:GTS_PDFXVersion in the packet, /GTS_PDFXVersion in /Info.
    std::string pdfxVersion;
    std::string infoPdfxVersion;
};

// Reads the selected document's identification; the XML library is started only for a packet
// that names an identification schema.
TConformanceIds GetConformanceIds(TPDFLibrary& library);

struct TXmpPropertyDescription {
    std::string name;
    std::string valueType;
    std::string category;
    std::string description;
};

struct TXmpSchemaDescription {
    std::string schema;
    std::string namespaceUri;
    std::string prefix;
    std::vector<TXmpPropertyDescription> properties;
};

// Adds the descriptions to the packet's pdfaExtension:schemas: a schema described already gets
// the properties it lacks.
TFieldEditOutcome DescribeXmpSchemas(TPDFLibrary& library,
                                     const std::vector<TXmpSchemaDescription>& schemas);
// Removes the descriptions of the schemas with these namespaces.
TFieldEditOutcome RemoveXmpSchemaDescriptions(TPDFLibrary& library,
                                              const std::vector<std::string>& namespaceUris);

// The namespaces declared in the XMP packets of the file other than the document's (pages,
// images, fonts ...). Reads every object of the file.
std::vector<std::string> OtherPacketNamespaces(TPDFLibrary& library);

// What a strip keeps: information entries by key, XMP properties (an empty name keeps every
// property of its namespace) and the schema descriptions of these namespaces.
struct TStripKeep {
    std::vector<std::string> infoKeys;
    std::vector<TXmpPropertyKey> xmpProperties;
    std::vector<std::string> describedNamespaces;
};

// StripMetadata, then the kept entries back in /Info (as they were: text or name) and a packet
// of the kept properties as the document's metadata. 1 done, 0 failed.
int32_t StripMetadataKeeping(TPDFLibrary& library, const TStripKeep& keep);

}  // namespace tallowin
