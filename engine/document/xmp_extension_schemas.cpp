// The pdfaExtension:schemas container of a packet: schema descriptions added, extended and
// removed in place, and the packet reduced to what an archival file must keep.
#include "engine/document/xmp_extension_schemas.h"

#include <libxml/tree.h>

#include <algorithm>
#include <memory>

#include "engine/document/xmp_metadata.h"
#include "engine/document/xmp_packet_text.h"
#include "engine/document/xmp_xml.h"
#include "engine/objects/text_string.h"

namespace tallowin {

using xmp::IsElement;
using xmp::kRdfNamespace;

namespace {

// Every top-level description of the packet; Containers and PacketKeeping both walk these, so a
// container nested any deeper is neither found nor pruned.
constexpr const char* kDescriptions = "/x:xmpmeta/rdf:RDF/rdf:Description";
constexpr const char* kExtension = "http://www.aiim.org/pdfa/ns/extension/";
constexpr const char* kSchema = "http://www.aiim.org/pdfa/ns/schema#";
constexpr const char* kProperty = "http://www.aiim.org/pdfa/ns/property#";
// Attributes in this namespace (xml:lang, say), like rdf ones, neither make a description say
// anything nor are stripped by PacketKeeping.
constexpr const char* kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

const xmlChar* Xml(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

// Text, comments and whitespace are skipped; nullptr tells callers the node has no element child
// at all, which is how an empty property is told from one holding some other element.
xmlNodePtr FirstElement(const xmlNode* node) {
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE) return child;
    return nullptr;
}

// The node holding a structure's fields: an rdf:li (or property) with
// rdf:parseType="Resource", else its rdf:Description child.
xmlNodePtr FieldsOf(xmlNodePtr node) {
    // xmlGetNsProp returns a copy the caller owns, so it is freed before either return.
    xmlChar* parseType = xmlGetNsProp(node, Xml("parseType"), Xml(kRdfNamespace));
    const bool resource = parseType != nullptr && xmlStrEqual(parseType, Xml("Resource"));
    if (parseType != nullptr) xmlFree(parseType);
    if (resource) return node;
    xmlNodePtr first = FirstElement(node);
    // The rdf:Description form counts only when it is the first element child.
    return first != nullptr && IsElement(first, kRdfNamespace, "Description") ? first : nullptr;
}

// A field's text, written as a child element or as an attribute of the fields node.
std::string FieldText(xmlNodePtr fields, const char* namespaceName, const char* name) {
    // A child element wins over an attribute of the same name; the first matching child is read,
    // and the empty string comes back when neither form is there.
    for (xmlNodePtr child = fields->children; child != nullptr; child = child->next) {
        if (IsElement(child, namespaceName, name))
            return UnicodeToUtf8(xmp::FirstChildText(child));
    }
    xmlChar* value = xmlGetNsProp(fields, Xml(name), Xml(namespaceName));
    std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    if (value != nullptr) xmlFree(value);
    return text;
}

xmlNodePtr ChildElement(xmlNodePtr parent, const char* namespaceName, const char* name) {
    for (xmlNodePtr child = parent->children; child != nullptr; child = child->next)
        if (IsElement(child, namespaceName, name)) return child;
    return nullptr;
}

// The array (rdf:Bag, rdf:Seq) of a property element.
xmlNodePtr ArrayIn(xmlNodePtr property, const char* kind) {
    // Only the first element child is looked at: a property whose first child is an rdf:Seq gives
    // nullptr when a Bag is asked for, and a null property gives nullptr too.
    xmlNodePtr first = property != nullptr ? FirstElement(property) : nullptr;
    return first != nullptr && IsElement(first, kRdfNamespace, kind) ? first : nullptr;
}

std::vector<xmlNodePtr> Items(xmlNodePtr array) {
    std::vector<xmlNodePtr> items;
    // A null array gives no items, so callers can chain ArrayIn straight into Items without
    // checks.
    if (array == nullptr) return items;
    for (xmlNodePtr item = array->children; item != nullptr; item = item->next)
        if (IsElement(item, kRdfNamespace, "li")) items.push_back(item);
    return items;
}

// The namespace of this name under exactly this prefix: the container's prefixes are fixed,
// so a declaration in scope under another prefix is not used.
xmlNsPtr FixedNamespace(xmlNodePtr node, const char* namespaceName, const char* prefix) {
    // xmlSearchNs finds the declaration of the prefix in scope from node upward; when that prefix
    // is bound to another namespace, a new declaration on node shadows it there.
    xmlNsPtr found = xmlSearchNs(node->doc, node, Xml(prefix));
    if (found != nullptr && xmlStrEqual(found->href, Xml(namespaceName))) return found;
    return xmlNewNs(node, Xml(namespaceName), Xml(prefix));
}

xmlNodePtr AddElement(xmlNodePtr parent, const char* namespaceName, const char* prefix,
                      const char* name) {
    // The element is made without a namespace and linked first, so that FixedNamespace can find a
    // matching declaration on its ancestors instead of repeating one on every element.
    xmlNodePtr element = xmlNewDocNode(parent->doc, nullptr, Xml(name), nullptr);
    if (element == nullptr) return nullptr;
    // On failure the unlinked node is still ours to free; on success the tree owns it.
    if (xmlAddChild(parent, element) == nullptr) {
        xmlFreeNode(element);
        return nullptr;
    }
    xmlSetNs(element, FixedNamespace(element, namespaceName, prefix));
    return element;
}

void AddTextElement(xmlNodePtr parent, const char* namespaceName, const char* prefix,
                    const char* name, const std::string& text) {
    xmlNodePtr element = AddElement(parent, namespaceName, prefix, name);
    // An empty value leaves the element empty instead of adding an empty text node.
    const std::string value = XmlSafeUtf8(Utf8ToUnicode(text));
    if (element != nullptr && !value.empty())
        xmlAddChild(element, xmlNewDocText(parent->doc, Xml(value.c_str())));
}

// An rdf:li holding a structure (rdf:parseType="Resource").
xmlNodePtr AddStructureItem(xmlNodePtr array) {
    xmlNodePtr item = AddElement(array, kRdfNamespace, "rdf", "li");
    if (item != nullptr) {
        xmlNsPtr rdf = xmp::EnsureNamespace(item, kRdfNamespace, "rdf");
        xmlSetNs(item, rdf);
        // Set with the rdf namespace, the attribute is written as rdf:parseType, the form FieldsOf
        // recognises when reading the item back.
        xmlSetNsProp(item, rdf, Xml("parseType"), Xml("Resource"));
    }
    return item;
}

xmlNodePtr AddArray(xmlNodePtr property, const char* kind) {
    xmlNodePtr array = xmlNewDocNode(property->doc, nullptr, Xml(kind), nullptr);
    if (array == nullptr) return nullptr;
    if (xmlAddChild(property, array) == nullptr) {
        xmlFreeNode(array);
        return nullptr;
    }
    // Unlike AddElement, an rdf declaration under any prefix may serve here.
    xmlSetNs(array, xmp::EnsureNamespace(array, kRdfNamespace, "rdf"));
    return array;
}

void AddPropertyDescription(xmlNodePtr seq, const TXmpPropertyDescriptionRecord& property) {
    xmlNodePtr item = AddStructureItem(seq);
    if (item == nullptr) return;
    // The four fields are written in this order as child elements of the rdf:li itself, since the
    // item has parseType Resource.
    AddTextElement(item, kProperty, "pdfaProperty", "name", property.name);
    AddTextElement(item, kProperty, "pdfaProperty", "valueType", property.valueType);
    AddTextElement(item, kProperty, "pdfaProperty", "category", property.category);
    AddTextElement(item, kProperty, "pdfaProperty", "description", property.description);
}

// The property names a schema's description lists.
std::vector<std::string> DescribedProperties(xmlNodePtr schemaFields) {
    std::vector<std::string> names;
    // Each missing step (no property element, no Seq) yields nullptr and so an empty list; items
    // whose fields cannot be found are skipped, and a nameless item contributes an empty name.
    for (xmlNodePtr item : Items(ArrayIn(ChildElement(schemaFields, kSchema, "property"), "Seq"))) {
        if (xmlNodePtr fields = FieldsOf(item))
            names.push_back(FieldText(fields, kProperty, "name"));
    }
    return names;
}

// The pdfaExtension:schemas elements of the document's descriptions.
std::vector<xmlNodePtr> Containers(xmlDocPtr document) {
    std::vector<xmlNodePtr> containers;
    // Only containers that are direct children of a description are collected, from every
    // description in document order.
    for (xmlNodePtr description : xmp::Select(document, nullptr, kDescriptions)) {
        for (xmlNodePtr child = description->children; child != nullptr; child = child->next)
            if (IsElement(child, kExtension, "schemas")) containers.push_back(child);
    }
    return containers;
}

// Whether a description still says anything: an element, or an attribute other than rdf and
// xml ones.
bool SaysAnything(xmlNodePtr description) {
    // Text content does not count, and attributes without a namespace are skipped.
    if (FirstElement(description) != nullptr) return true;
    for (xmlAttrPtr attribute = description->properties; attribute != nullptr;
         attribute = attribute->next) {
        if (attribute->ns == nullptr) continue;
        if (!xmlStrEqual(attribute->ns->href, Xml(kRdfNamespace)) &&
            !xmlStrEqual(attribute->ns->href, Xml(kXmlNamespace)))
            return true;
    }
    return false;
}

void FreeNode(xmlNodePtr node) {
    // Unlinking first removes the node from its parent's list, so the tree holds no pointer to
    // freed memory.
    xmlUnlinkNode(node);
    xmlFreeNode(node);
}

// Removes the schema items of the containers for which drop says so, then containers left
// empty and descriptions left saying nothing. True when anything went.
template <typename Drop>
bool PruneContainers(xmlDocPtr document, Drop drop) {
    bool removed = false;
    for (xmlNodePtr container : Containers(document)) {
        xmlNodePtr bag = ArrayIn(container, "Bag");
        bool dropped = false;
        // Items returns a vector built before the loop, so freeing one item does not disturb the
        // walk over the rest.
        for (xmlNodePtr item : Items(bag)) {
            xmlNodePtr fields = FieldsOf(item);
            // Items whose fields cannot be found are never dropped.
            if (fields == nullptr || !drop(FieldText(fields, kSchema, "namespaceURI"))) continue;
            FreeNode(item);
            dropped = true;
        }
        removed = removed || dropped;
        // A container this pass did not empty is left as it stands, even a malformed one.
        if (dropped && Items(bag).empty()) {
            xmlNodePtr description = container->parent;
            FreeNode(container);
            removed = true;
            if (!SaysAnything(description)) FreeNode(description);
        }
    }
    return removed;
}

struct TDocDeleter {
    void operator()(xmlDocPtr document) const { xmlFreeDoc(document); }
};

}  // namespace

TXmpEditStatus TPDFLibraryXMP::DescribeSchemas(
    const std::vector<TXmpSchemaDescriptionRecord>& schemas) {
    if (!Editable()) return TXmpEditStatus::Unreadable;
    xmp::TQuietXml quiet;
    bool changed = false;
    xmlNodePtr bag = nullptr;
    // Built lazily and cached in bag, so a container is only made when some schema needs a new
    // item, and every later schema reuses the same Bag.
    auto ensureBag = [&]() -> xmlNodePtr {
        if (bag != nullptr) return bag;
        const std::vector<xmlNodePtr> containers = Containers(document_);
        if (!containers.empty()) {
            // A container holding something other than a Bag is left as it is: a second
            // array beside it would be read by no one.
            bag = ArrayIn(containers.front(), "Bag");
            // A Bag is added only to a container that holds no element at all.
            if (bag == nullptr && FirstElement(containers.front()) == nullptr)
                bag = AddArray(containers.front(), "Bag");
            return bag;
        }
        const TXmpPropertyName container{kExtension, "pdfaExtension", "schemas"};
        xmlNodePtr description = DescriptionFor(container);
        if (description == nullptr) return nullptr;
        // The container's prefixes are declared where readers expect the fixed ones.
        FixedNamespace(description, kSchema, "pdfaSchema");
        FixedNamespace(description, kProperty, "pdfaProperty");
        xmlNodePtr element = AddElement(description, kExtension, "pdfaExtension", "schemas");
        bag = element != nullptr ? AddArray(element, "Bag") : nullptr;
        return bag;
    };
    for (const TXmpSchemaDescriptionRecord& schema : schemas) {
        xmlNodePtr described = nullptr;
        // Every container is searched, but only the first item whose namespaceURI matches is
        // extended; later duplicates are left untouched.
        for (xmlNodePtr container : Containers(document_)) {
            for (xmlNodePtr item : Items(ArrayIn(container, "Bag"))) {
                xmlNodePtr fields = FieldsOf(item);
                if (fields != nullptr &&
                    FieldText(fields, kSchema, "namespaceURI") == schema.namespaceUri &&
                    described == nullptr)
                    described = fields;
            }
        }
        if (described != nullptr) {
            // The names are read before anything is added, so a property already described is
            // skipped and the existing description keeps its fields.
            const std::vector<std::string> names = DescribedProperties(described);
            xmlNodePtr list = ChildElement(described, kSchema, "property");
            if (list == nullptr) list = AddElement(described, kSchema, "pdfaSchema", "property");
            // A list that cannot be made, or that holds something other than a Seq, skips just
            // this schema rather than failing the call.
            if (list == nullptr) continue;
            xmlNodePtr seq = ArrayIn(list, "Seq");
            if (seq == nullptr && FirstElement(list) == nullptr) seq = AddArray(list, "Seq");
            if (seq == nullptr) continue;
            for (const TXmpPropertyDescriptionRecord& property : schema.properties) {
                if (std::find(names.begin(), names.end(), property.name) != names.end()) continue;
                AddPropertyDescription(seq, property);
                changed = true;
            }
            continue;
        }
        xmlNodePtr array = ensureBag();
        // Returning here leaves the additions of earlier schemas in the tree.
        if (array == nullptr) return TXmpEditStatus::Unreadable;
        xmlNodePtr item = AddStructureItem(array);
        if (item == nullptr) continue;
        AddTextElement(item, kSchema, "pdfaSchema", "schema", schema.schema);
        AddTextElement(item, kSchema, "pdfaSchema", "namespaceURI", schema.namespaceUri);
        AddTextElement(item, kSchema, "pdfaSchema", "prefix", schema.prefix);
        // A new schema always gets its property Seq, even when its record lists no properties.
        xmlNodePtr list = AddElement(item, kSchema, "pdfaSchema", "property");
        xmlNodePtr seq = list != nullptr ? AddArray(list, "Seq") : nullptr;
        if (seq != nullptr)
            for (const TXmpPropertyDescriptionRecord& property : schema.properties)
                AddPropertyDescription(seq, property);
        changed = true;
    }
    // Unchanged means every schema was already fully described or was skipped.
    return changed ? TXmpEditStatus::Done : TXmpEditStatus::Unchanged;
}

TXmpEditStatus TPDFLibraryXMP::RemoveSchemaDescriptions(
    const std::vector<std::string>& namespaceUris) {
    if (!Editable()) return TXmpEditStatus::Unreadable;
    xmp::TQuietXml quiet;
    // Schema items are matched by their namespaceURI text; containers and descriptions emptied by
    // the removal go with them.
    const bool removed = PruneContainers(document_, [&](const std::string& uri) {
        return std::find(namespaceUris.begin(), namespaceUris.end(), uri) != namespaceUris.end();
    });
    return removed ? TXmpEditStatus::Done : TXmpEditStatus::Unchanged;
}

std::string TPDFLibraryXMP::PacketKeeping(const std::vector<TXmpPropertyName>& kept,
                                          const std::vector<std::string>& describedUris) {
    if (!Editable()) return {};
    xmp::TQuietXml quiet;
    // A deep copy (recursive flag 1), so stripping never touches document_; the unique_ptr frees
    // the copy on every return path.
    std::unique_ptr<xmlDoc, TDocDeleter> copy(xmlCopyDoc(document_, 1));
    if (!copy) return {};
    // A kept entry with an empty name keeps the whole namespace: an entry naming only the dc
    // namespace keeps dc:title, dc:creator and every other dc element.
    auto keeps = [&](const xmlChar* namespaceName, const xmlChar* name) {
        for (const TXmpPropertyName& property : kept) {
            if (!xmlStrEqual(namespaceName, Xml(property.namespaceUri.c_str()))) continue;
            if (property.name.empty() || xmlStrEqual(name, Xml(property.name.c_str())))
                return true;
        }
        return false;
    };
    for (xmlNodePtr description : xmp::Select(copy.get(), nullptr, kDescriptions)) {
        xmlNodePtr child = description->children;
        while (child != nullptr) {
            xmlNodePtr next = child->next;
            // Elements without a namespace stay, and the container always survives this pass; it
            // is pruned separately below.
            if (child->type == XML_ELEMENT_NODE && child->ns != nullptr &&
                !IsElement(child, kExtension, "schemas") && !keeps(child->ns->href, child->name))
                FreeNode(child);
            child = next;
        }
        xmlAttrPtr attribute = description->properties;
        while (attribute != nullptr) {
            xmlAttrPtr next = attribute->next;
            // rdf and xml attributes (rdf:about, xml:lang) always stay, since they frame the
            // description rather than state a property.
            if (attribute->ns != nullptr &&
                !xmlStrEqual(attribute->ns->href, Xml(kRdfNamespace)) &&
                !xmlStrEqual(attribute->ns->href, Xml(kXmlNamespace)) &&
                !keeps(attribute->ns->href, attribute->name))
                xmlRemoveProp(attribute);
            attribute = next;
        }
    }
    // Here the drop rule is inverted: only schema descriptions whose URI appears in describedUris
    // survive.
    PruneContainers(copy.get(), [&](const std::string& uri) {
        return std::find(describedUris.begin(), describedUris.end(), uri) == describedUris.end();
    });
    // Descriptions emptied by the stripping above but holding no container were not freed by
    // PruneContainers, so this second pass removes them; Select runs again because the earlier
    // pruning may have freed some.
    for (xmlNodePtr description : xmp::Select(copy.get(), nullptr, kDescriptions))
        if (!SaysAnything(description)) FreeNode(description);
    return xmp::SerializedPacket(copy.get());
}

}  // namespace tallowin
