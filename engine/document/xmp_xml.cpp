/*
 * Wraps libxml2 for the XMP packet code. One fixed table pairs each prefix with a namespace name,
 * and both NamespaceOf and Select read it, so paths written with those prefixes match elements by
 * namespace name whatever prefix the packet itself declares. Select evaluates a path and keeps
 * only element nodes, and SelectFirst takes the first of them. FirstChildText, IsElement and
 * EnsureNamespace read or prepare single elements. SerializedPacket dumps the tree while a
 * TQuietXml lives, which silences libxml2's error printing until it goes out of scope.
 */
#include "engine/document/xmp_xml.h"

#include <libxml/globals.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cstring>
#include <memory>

#include "engine/document/xmp_packet_text.h"
#include "engine/objects/text_string.h"

namespace tallowin::xmp {

namespace {

struct TPrefix {
    const char* prefix;
    const char* name;
};

// Searched in order by NamespaceOf, so the first entry with a matching prefix wins; every entry is
// registered on each XPath context that Select builds.
constexpr TPrefix kPrefixes[] = {
    {"x", kMetaNamespace},
    {"rdf", kRdfNamespace},
    {"xmp", "http://ns.adobe.com/xap/1.0/"},
    {"dc", "http://purl.org/dc/elements/1.1/"},
    {"pdf", "http://ns.adobe.com/pdf/1.3/"},
    {"pdfaid", "http://www.aiim.org/pdfa/ns/id/"},
    {"zf", "urn:ferd:pdfa:CrossIndustryDocument:invoice:1p0#"},
    {"pdfaExtension", "http://www.aiim.org/pdfa/ns/extension/"},
    {"pdfaSchema", "http://www.aiim.org/pdfa/ns/schema#"},
    {"pdfaProperty", "http://www.aiim.org/pdfa/ns/property#"},
    {"xmpMM", "http://ns.adobe.com/xap/1.0/mm/"},
};

const xmlChar* Xml(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

// No-op handlers installed by TQuietXml; the structured handler's parameter type follows the
// libxml2 version being compiled against.
void IgnoreGeneric(void*, const char*, ...) {}
#if LIBXML_VERSION >= 21200
void IgnoreStructured(void*, const xmlError*) {}
#else
void IgnoreStructured(void*, xmlErrorPtr) {}
#endif

// Let unique_ptr release the XPath context and result with libxml2's own free functions on every
// return path of Select.
struct TContextDeleter {
    void operator()(xmlXPathContextPtr context) const { xmlXPathFreeContext(context); }
};
struct TResultDeleter {
    void operator()(xmlXPathObjectPtr result) const { xmlXPathFreeObject(result); }
};

}  // namespace

// A linear search over the fixed table; the prefix must not be null, since strcmp reads it.
const char* NamespaceOf(const char* prefix) {
    for (const TPrefix& entry : kPrefixes)
        if (std::strcmp(entry.prefix, prefix) == 0) return entry.name;
    return nullptr;
}

std::vector<xmlNodePtr> Select(xmlDocPtr document, xmlNodePtr context, const char* path) {
    std::vector<xmlNodePtr> nodes;
    if (document == nullptr) return nodes;
    std::unique_ptr<xmlXPathContext, TContextDeleter> xpath(xmlXPathNewContext(document));
    if (!xpath) return nodes;
    for (const TPrefix& entry : kPrefixes)
        xmlXPathRegisterNs(xpath.get(), Xml(entry.prefix), Xml(entry.name));
    // Relative paths are evaluated from the given element; with no element the document node is
    // the context.
    xpath->node = context != nullptr ? context : reinterpret_cast<xmlNodePtr>(document);
    std::unique_ptr<xmlXPathObject, TResultDeleter> result(
        xmlXPathEvalExpression(Xml(path), xpath.get()));
    // A path that fails to parse, or that evaluates to a number, string or boolean, gives an empty
    // vector, as does an empty node set.
    if (!result || result->type != XPATH_NODESET || result->nodesetval == nullptr) return nodes;
    const xmlNodeSet* set = result->nodesetval;
    // Attributes, text and other non-element nodes that the path selects are skipped.
    for (int i = 0; i < set->nodeNr; ++i)
        if (set->nodeTab[i] != nullptr && set->nodeTab[i]->type == XML_ELEMENT_NODE)
            nodes.push_back(set->nodeTab[i]);
    return nodes;
}

xmlNodePtr SelectFirst(xmlDocPtr document, xmlNodePtr context, const char* path) {
    std::vector<xmlNodePtr> nodes = Select(document, context, path);
    return nodes.empty() ? nullptr : nodes.front();
}

std::u16string FirstChildText(const xmlNode* element) {
    if (element == nullptr || element->children == nullptr) return {};
    const xmlNode* child = element->children;
    // Only the first child is examined: an element whose content starts with a comment or a child
    // element gives empty text even when text follows.
    if (child->type != XML_TEXT_NODE && child->type != XML_CDATA_SECTION_NODE) return {};
    if (child->content == nullptr) return {};
    return Utf8ToUnicode(reinterpret_cast<const char*>(child->content));
}

// Compares namespace names, not prefixes; an element in no namespace never matches.
bool IsElement(const xmlNode* node, const char* namespaceName, const char* name) {
    return node != nullptr && node->type == XML_ELEMENT_NODE && node->ns != nullptr &&
           node->ns->href != nullptr && xmlStrEqual(node->ns->href, Xml(namespaceName)) &&
           xmlStrEqual(node->name, Xml(name));
}

xmlNsPtr EnsureNamespace(xmlNodePtr node, const char* namespaceName, const char* prefix) {
    // An in-scope declaration of this namespace name is reused whatever its prefix.
    if (xmlNsPtr found = xmlSearchNsByHref(node->doc, node, Xml(namespaceName))) return found;
    if (xmlNsPtr made = xmlNewNs(node, Xml(namespaceName), Xml(prefix))) return made;
    // The prefix is taken on this very element by another name: use a numbered one.
    for (int i = 1; i < 100; ++i) {
        // With prefix "dc" already taken, "dc1", "dc2" and so on up to "dc99" are tried; nullptr
        // when all of them fail.
        const std::string numbered = std::string(prefix) + std::to_string(i);
        if (xmlNsPtr made = xmlNewNs(node, Xml(namespaceName), Xml(numbered.c_str()))) return made;
    }
    return nullptr;
}

std::string SerializedPacket(xmlDocPtr document) {
    TQuietXml quiet;
    xmlChar* memory = nullptr;
    int size = 0;
    // The format flag 1 asks libxml2 to indent the output; the buffer it allocates is released
    // with xmlFree below.
    xmlDocDumpFormatMemoryEnc(document, &memory, &size, "UTF-8", 1);
    // A failed dump leaves memory null and gives empty text; a non-positive size also gives empty
    // text before FinishPacketText.
    if (memory == nullptr) return {};
    std::string text(reinterpret_cast<const char*>(memory),
                     size > 0 ? static_cast<size_t>(size) : 0);
    xmlFree(memory);
    return FinishPacketText(std::move(text));
}

// Saves the current handlers and contexts so the destructor restores exactly them; nested
// instances restore correctly only when destroyed in reverse order of construction.
TQuietXml::TQuietXml()
    : generic_(xmlGenericError),
      genericContext_(xmlGenericErrorContext),
      structured_(xmlStructuredError),
      structuredContext_(xmlStructuredErrorContext) {
    xmlSetGenericErrorFunc(nullptr, &IgnoreGeneric);
    xmlSetStructuredErrorFunc(nullptr, &IgnoreStructured);
}

TQuietXml::~TQuietXml() {
    xmlSetGenericErrorFunc(genericContext_, generic_);
    xmlSetStructuredErrorFunc(structuredContext_, structured_);
}

}  // namespace tallowin::xmp
