// libxml2 helpers of the XMP packet: the namespace prefix map, namespace-aware XPath
// selection, silencing of libxml2's error printing, and reading an element's value.
#pragma once

#include <libxml/tree.h>

#include <string>
#include <vector>

namespace tallowin::xmp {

inline constexpr const char* kMetaNamespace = "adobe:ns:meta/";
inline constexpr const char* kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

// The namespace name of a prefix of the map ("x", "rdf", "xmp", "dc", "pdf", "pdfaid", "zf",
// "pdfaExtension", "pdfaSchema", "pdfaProperty", "xmpMM"); nullptr for any other prefix.
const char* NamespaceOf(const char* prefix);

// Elements selected by the path (prefixes of the map), in document order; relative paths
// start at `context` (the document when null).
std::vector<xmlNodePtr> Select(xmlDocPtr document, xmlNodePtr context, const char* path);
xmlNodePtr SelectFirst(xmlDocPtr document, xmlNodePtr context, const char* path);

// The text of the element's first child when that child is text; empty otherwise. Entity
// references are never followed.
std::u16string FirstChildText(const xmlNode* element);

// Whether the node is an element with this namespace name and local name.
bool IsElement(const xmlNode* node, const char* namespaceName, const char* name);

// A namespace of this name in scope at the node, declared on the node when there is none.
xmlNsPtr EnsureNamespace(xmlNodePtr node, const char* namespaceName, const char* prefix);

// The document as packet text (FinishPacketText); empty when it cannot be serialized.
std::string SerializedPacket(xmlDocPtr document);

// Keeps libxml2 from printing to stderr while it lives (hostile packets make it complain).
class TQuietXml {
  public:
    TQuietXml();
    ~TQuietXml();
    TQuietXml(const TQuietXml&) = delete;
    TQuietXml& operator=(const TQuietXml&) = delete;

  private:
    xmlGenericErrorFunc generic_;
    void* genericContext_;
    xmlStructuredErrorFunc structured_;
    void* structuredContext_;
};

}  // namespace tallowin::xmp
