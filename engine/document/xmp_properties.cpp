// Every property of the packet by namespace and name: reading them all as records, and the
// edits of one (set, add items, delete). The properties of the information pairs are edited
// through the same steps, so the cached pair values are read anew after each edit.
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>

#include "engine/document/xmp_metadata.h"
#include "engine/document/xmp_packet_text.h"
#include "engine/document/xmp_xml.h"
#include "engine/objects/text_string.h"

namespace tallowin {

using xmp::IsElement;
using xmp::kRdfNamespace;

namespace {

// Every rdf:Description directly under x:xmpmeta/rdf:RDF. The lookups, the reader and the removal
// sweep all start from these, so a field nested in a structure is never found by a top-level name.
constexpr const char* kDescriptions = "/x:xmpmeta/rdf:RDF/rdf:Description";
constexpr const char* kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
// Structures nest this deep at most in what is read; deeper ones are left out.
constexpr int kMaxDepth = 16;

const xmlChar* Xml(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

// A missing string reads as empty, so callers can pass libxml results without checking for null
// first.
std::string Text(const xmlChar* text) {
    return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

// Matches by namespace URI, never by prefix, so dc:title and a default-namespace title in the same
// URI count as one property. A node with no namespace never matches.
bool InNamespace(const xmlNode* node, const char* uri) {
    return node->ns != nullptr && node->ns->href != nullptr &&
           xmlStrEqual(node->ns->href, Xml(uri));
}

// Only elements match, and the prefix plays no part. An attribute of the same name is looked up
// separately, through xmlHasNsProp.
bool IsNamed(const xmlNode* node, const TXmpPropertyName& name) {
    return node->type == XML_ELEMENT_NODE && InNamespace(node, name.namespaceUri.c_str()) &&
           xmlStrEqual(node->name, Xml(name.name.c_str()));
}

// The text children of an element (entity references are never followed).
std::u16string OwnText(const xmlNode* element) {
    // Only direct text and CDATA children are joined. For <a>x<b>y</b>z</a> this gives "xz",
    // because the text inside child elements is skipped.
    std::string bytes;
    for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) &&
            child->content != nullptr)
            bytes += reinterpret_cast<const char*>(child->content);
    }
    return Utf8ToUnicode(bytes);
}

// Skips whitespace text and comments, so the indentation between tags does not hide an rdf:Bag or
// rdf:Description.
xmlNodePtr FirstElement(const xmlNode* node) {
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
        if (child->type == XML_ELEMENT_NODE) return child;
    return nullptr;
}

// A missing attribute and an empty one both give ""; HasRdfAttribute tells them apart where that
// matters (rdf:resource).
std::string RdfAttribute(xmlNodePtr node, const char* name) {
    xmlChar* value = xmlGetNsProp(node, Xml(name), Xml(kRdfNamespace));
    std::string text = Text(value);
    if (value != nullptr) xmlFree(value);
    return text;
}

bool HasRdfAttribute(xmlNodePtr node, const char* name) {
    return xmlHasNsProp(node, Xml(name), Xml(kRdfNamespace)) != nullptr;
}

// The xml:lang of an item, or "" when it has none. Language alternatives are matched on this exact
// string.
std::string Language(xmlNodePtr item) {
    xmlChar* value = xmlGetNsProp(item, Xml("lang"), Xml(kXmlNamespace));
    std::string text = Text(value);
    if (value != nullptr) xmlFree(value);
    return text;
}

// The prefix a node's namespace goes by: its own, else the common one, else "ns".
std::string PrefixOf(const xmlNs* ns) {
    // A namespace with no node gives "", and QualifiedName then writes the bare name.
    if (ns == nullptr) return {};
    if (ns->prefix != nullptr) return Text(ns->prefix);
    // A default-namespace node whose URI is that of one of these common prefixes takes that
    // prefix. Any other unprefixed namespace is shown as "ns".
    for (const char* prefix : {"dc", "xmp", "pdf", "xmpMM", "pdfaid"})
        if (xmlStrEqual(ns->href, Xml(xmp::NamespaceOf(prefix)))) return prefix;
    return "ns";
}

std::string QualifiedName(const xmlNode* node) {
    const std::string prefix = PrefixOf(node->ns);
    return prefix.empty() ? Text(node->name) : prefix + ":" + Text(node->name);
}

// Only the local name is compared, so the caller must already have checked the rdf namespace
// (IsArray). Any other name counts as Bag.
TXmpForm ArrayForm(const xmlNode* array) {
    if (xmlStrEqual(array->name, Xml("Alt"))) return TXmpForm::Alt;
    if (xmlStrEqual(array->name, Xml("Seq"))) return TXmpForm::Seq;
    return TXmpForm::Bag;
}

bool IsArray(const xmlNode* node) {
    return IsElement(node, kRdfNamespace, "Bag") || IsElement(node, kRdfNamespace, "Seq") ||
           IsElement(node, kRdfNamespace, "Alt");
}

// A node whose value is a structure: rdf:parseType="Resource", or an rdf:Description child.
xmlNodePtr StructureOf(xmlNodePtr node) {
    // With parseType="Resource" the property element itself holds the fields. Otherwise only the
    // first element child is checked for a nested rdf:Description.
    if (RdfAttribute(node, "parseType") == "Resource") return node;
    xmlNodePtr first = FirstElement(node);
    if (first != nullptr && IsElement(first, kRdfNamespace, "Description")) return first;
    return nullptr;
}

// The array element of a property element, or nullptr.
xmlNodePtr ArrayOf(xmlNodePtr property) {
    xmlNodePtr first = FirstElement(property);
    return first != nullptr && IsArray(first) ? first : nullptr;
}

// Appends one record per value-bearing property to the caller's vector in document order. A
// structure yields no record of its own, only records for its fields, which take the top record's
// namespace, prefix and a longer path.
class TPropertyReader {
  public:
    explicit TPropertyReader(std::vector<TXmpPropertyRecord>& out) : out_(out) {}

    void ReadDescription(xmlNodePtr description, const TXmpPropertyRecord* top,
                         const std::string& path, int depth) {
        // Attributes of a description are simple properties. Unqualified attributes and those in
        // rdf: (about, parseType) or xml: (lang) are not properties.
        for (xmlAttrPtr attribute = description->properties; attribute != nullptr;
             attribute = attribute->next) {
            if (attribute->ns == nullptr ||
                InNamespace(reinterpret_cast<xmlNode*>(attribute), kRdfNamespace) ||
                InNamespace(reinterpret_cast<xmlNode*>(attribute), kXmlNamespace))
                continue;
            // Passing inLine = 1 makes libxml return the attribute's text with entity references
            // replaced. The copy is freed once it is converted.
            xmlChar* value = xmlNodeListGetString(description->doc, attribute->children, 1);
            TXmpPropertyRecord record = Start(reinterpret_cast<xmlNode*>(attribute), top, path);
            record.values.push_back(Utf8ToUnicode(Text(value)));
            if (value != nullptr) xmlFree(value);
            out_.push_back(std::move(record));
        }
        for (xmlNodePtr child = description->children; child != nullptr; child = child->next) {
            if (child->type != XML_ELEMENT_NODE || child->ns == nullptr) continue;
            ReadProperty(child, top, path, depth);
        }
    }

  private:
    // A top-level property gets its own namespace and the path "prefix:name". A field inherits the
    // outer record's namespace and extends the path, for example "xmpMM:History[2]/stEvt:action".
    TXmpPropertyRecord Start(const xmlNode* node, const TXmpPropertyRecord* top,
                             const std::string& path) {
        TXmpPropertyRecord record;
        const std::string name = QualifiedName(node);
        if (top != nullptr) {
            record.namespaceUri = top->namespaceUri;
            record.prefix = top->prefix;
            record.pathNamespaces = top->pathNamespaces;
            record.path = path + "/" + name;
        } else {
            record.namespaceUri = Text(node->ns->href);
            record.prefix = PrefixOf(node->ns);
            record.path = name;
        }
        const std::string prefix = PrefixOf(node->ns);
        bool known = false;
        // Prefixes are collected once each along the path. A second URI under a prefix already
        // listed is not added.
        for (const TXmpNamespaceDeclaration& declared : record.pathNamespaces)
            known = known || declared.prefix == prefix;
        if (!known) record.pathNamespaces.push_back({prefix, Text(node->ns->href)});
        return record;
    }

    void ReadProperty(xmlNodePtr property, const TXmpPropertyRecord* top, const std::string& path,
                      int depth) {
        // Depth is 0 for properties of a top-level description and grows by one per structure
        // level. A property past kMaxDepth is dropped with all it holds.
        if (depth > kMaxDepth) return;
        TXmpPropertyRecord record = Start(property, top, path);
        // The structure's own record is never pushed. It only carries the namespace and path down
        // to the fields.
        if (xmlNodePtr structure = StructureOf(property)) {
            ReadDescription(structure, &record, record.path, depth + 1);
            return;
        }
        // rdf:resource gives the value even when the element also has text.
        if (HasRdfAttribute(property, "resource")) {
            record.values.push_back(Utf8ToUnicode(RdfAttribute(property, "resource")));
            out_.push_back(std::move(record));
            return;
        }
        xmlNodePtr array = ArrayOf(property);
        if (array == nullptr) {
            record.values.push_back(OwnText(property));
            out_.push_back(std::move(record));
            return;
        }
        record.form = ArrayForm(array);
        // Items are numbered from 1, counting only rdf:li. Text items and structure items share
        // the count, so [2] names the second li whatever it holds.
        size_t index = 0;
        bool structures = false;
        for (xmlNodePtr item = array->children; item != nullptr; item = item->next) {
            if (!IsElement(item, kRdfNamespace, "li")) continue;
            ++index;
            if (xmlNodePtr structure = StructureOf(item)) {
                structures = true;
                ReadDescription(structure, &record, record.path + "[" + std::to_string(index) + "]",
                                depth + 1);
                continue;
            }
            record.values.push_back(OwnText(item));
            // Languages are kept only for Alt, one per value in the same order.
            if (record.form == TXmpForm::Alt) record.languages.push_back(Language(item));
        }
        // An array holding only structures gives records for its fields alone. An empty array
        // still gives a record with no values, and a mixed one keeps only its text values.
        if (!structures || !record.values.empty()) out_.push_back(std::move(record));
    }

    std::vector<TXmpPropertyRecord>& out_;
};

// True only when the element already holds exactly these values, so SetProperty can answer
// Unchanged without touching the tree. A structure, or any item holding elements, never compares
// equal.
bool SameValues(xmlNodePtr element, TXmpForm form, const std::vector<std::u16string>& values,
                const std::string& language) {
    xmlNodePtr array = ArrayOf(element);
    if (StructureOf(element) != nullptr) return false;
    if (array == nullptr) {
        if (form != TXmpForm::Simple || values.size() != 1 || !language.empty()) return false;
        if (HasRdfAttribute(element, "resource"))
            return Utf8ToUnicode(RdfAttribute(element, "resource")) == values[0];
        return FirstElement(element) == nullptr && OwnText(element) == values[0];
    }
    std::vector<std::u16string> items;
    std::vector<std::string> languages;
    for (xmlNodePtr item = array->children; item != nullptr; item = item->next) {
        if (!IsElement(item, kRdfNamespace, "li")) continue;
        if (FirstElement(item) != nullptr) return false;
        items.push_back(OwnText(item));
        languages.push_back(Language(item));
    }
    // With a language, only the item of that language is compared. A missing item means not the
    // same, so SetProperty goes on to add it.
    if (ArrayForm(array) == TXmpForm::Alt && !language.empty()) {
        for (size_t i = 0; i < items.size(); ++i)
            if (languages[i] == language) return values.size() == 1 && items[i] == values[0];
        return false;
    }
    // Without a language, an alternative equals one value only when it is a single x-default item.
    // ["T"] against x-default "T" plus fr "T" is not the same.
    if (ArrayForm(array) == TXmpForm::Alt)
        return items.size() == 1 && languages[0] == "x-default" && values.size() == 1 &&
               items[0] == values[0];
    return items == values;
}

// Appends an rdf:li with the text (and language) to the array.
xmlNodePtr AppendItem(xmlDocPtr document, xmlNodePtr array, const std::u16string& text,
                      const std::string& language, bool first) {
    // With first set, the item goes before the first element child (x-default leads); otherwise it
    // is appended. If linking fails the node is freed and nullptr returned.
    xmlNodePtr item = xmlNewDocNode(document, nullptr, Xml("li"), nullptr);
    if (item == nullptr) return nullptr;
    xmlNodePtr anchor = first ? FirstElement(array) : nullptr;
    if (anchor != nullptr ? xmlAddPrevSibling(anchor, item) == nullptr
                          : xmlAddChild(array, item) == nullptr) {
        xmlFreeNode(item);
        return nullptr;
    }
    xmlSetNs(item, xmp::EnsureNamespace(item, kRdfNamespace, "rdf"));
    if (!language.empty()) xmlNodeSetLang(item, Xml(language.c_str()));
    // Text made only of characters XML forbids ends empty, and the item is then written with no
    // text child.
    const std::string value = XmlSafeUtf8(text);
    if (!value.empty()) xmlAddChild(item, xmlNewDocText(document, Xml(value.c_str())));
    return item;
}

}  // namespace

// A single XML name part: "title" passes, while "dc:title", "" and "1x" fail. A result of 0 means
// the name is valid, and the 0 argument allows no surrounding blanks.
bool IsXmpNamePart(const std::string& text) {
    return !text.empty() && text.find(':') == std::string::npos &&
           xmlValidateNCName(Xml(text.c_str()), 0) == 0;
}

// MakePacket runs first so pending bytes are parsed. A kept or failed packet gives no records at
// all, not a partial list.
std::vector<TXmpPropertyRecord> TPDFLibraryXMP::Properties() {
    MakePacket();
    std::vector<TXmpPropertyRecord> records;
    if (error_ || keepStream_ || document_ == nullptr) return records;
    xmp::TQuietXml quiet;
    TPropertyReader reader(records);
    for (xmlNodePtr description : xmp::Select(document_, nullptr, kDescriptions))
        reader.ReadDescription(description, nullptr, std::string(), 0);
    return records;
}

// The first matching element in document order across the top-level descriptions. The attribute
// form is not returned here, so nullptr can still mean the property exists as an attribute.
_xmlNode* TPDFLibraryXMP::FindPropertyElement(const TXmpPropertyName& name) const {
    for (xmlNodePtr description : xmp::Select(document_, nullptr, kDescriptions)) {
        for (xmlNodePtr child = description->children; child != nullptr; child = child->next)
            if (IsNamed(child, name)) return child;
    }
    return nullptr;
}

bool TPDFLibraryXMP::HasPropertyAttribute(const TXmpPropertyName& name) const {
    for (xmlNodePtr description : xmp::Select(document_, nullptr, kDescriptions)) {
        if (xmlHasNsProp(description, Xml(name.name.c_str()), Xml(name.namespaceUri.c_str())) !=
            nullptr)
            return true;
    }
    return false;
}

// An unqualified about is accepted as well. A new rdf:about is written only when the rdf namespace
// resolves to a prefix, so it comes out as rdf:about="".
_xmlNode* TPDFLibraryXMP::DescriptionFor(const TXmpPropertyName& name) {
    xmlNodePtr description = FindDescription(name.namespaceUri.c_str());
    if (description == nullptr)
        description = NewDescription(name.prefix.c_str(), name.namespaceUri.c_str());
    if (description == nullptr) return nullptr;
    // Readers skip a description without rdf:about.
    if (!xmlHasNsProp(description, Xml("about"), Xml(kRdfNamespace)) &&
        !xmlHasProp(description, Xml("about"))) {
        xmlNsPtr rdf = xmp::EnsureNamespace(description, kRdfNamespace, "rdf");
        if (rdf != nullptr && rdf->prefix != nullptr)
            xmlSetNsProp(description, rdf, Xml("about"), Xml(""));
    }
    return description;
}

// The element is appended as the parent's last child. Simple uses values[0] only, because
// SetProperty has already required exactly one value, and an empty value leaves the element empty.
// Every Alt item gets the same language, x-default when none is given.
_xmlNode* TPDFLibraryXMP::BuildProperty(_xmlNode* parent, const TXmpPropertyName& name,
                                        TXmpForm form, const std::vector<std::u16string>& values,
                                        const std::string& language) {
    xmlNodePtr property = xmlNewDocNode(document_, nullptr, Xml(name.name.c_str()), nullptr);
    if (property == nullptr) return nullptr;
    if (xmlAddChild(parent, property) == nullptr) {
        xmlFreeNode(property);
        return nullptr;
    }
    xmlSetNs(property,
             xmp::EnsureNamespace(property, name.namespaceUri.c_str(), name.prefix.c_str()));
    if (form == TXmpForm::Simple) {
        const std::string value = values.empty() ? std::string() : XmlSafeUtf8(values[0]);
        if (!value.empty()) xmlAddChild(property, xmlNewDocText(document_, Xml(value.c_str())));
        return property;
    }
    const char* container = form == TXmpForm::Alt ? "Alt" : form == TXmpForm::Seq ? "Seq" : "Bag";
    xmlNodePtr array = xmlNewDocNode(document_, nullptr, Xml(container), nullptr);
    // If the array cannot be made or linked, the property stays in place with no value.
    if (array == nullptr || xmlAddChild(property, array) == nullptr) {
        if (array != nullptr) xmlFreeNode(array);
        return property;
    }
    xmlSetNs(array, xmp::EnsureNamespace(array, kRdfNamespace, "rdf"));
    for (const std::u16string& value : values) {
        const std::string itemLanguage = form != TXmpForm::Alt ? std::string()
                                         : language.empty()    ? "x-default"
                                                               : language;
        AppendItem(document_, array, value, itemLanguage, false);
    }
    return property;
}

// rdfNode_ is also required, since new descriptions go under rdf:RDF.
bool TPDFLibraryXMP::Editable() {
    MakePacket();
    return !error_ && !keepStream_ && document_ != nullptr && rdfNode_ != nullptr;
}

// Runs after every edit that changed the tree, so Title() and the other cached values follow edits
// made by namespace and name.
void TPDFLibraryXMP::Reread() {
    ClearValues();
    ReadValues();
}

// The form comes from what the packet holds: an existing array keeps its form and an existing
// simple value or attribute stays Simple. A structure is replaced with formIfNew. So a two-value
// Bag set on an existing simple property returns NotAList.
TXmpEditStatus TPDFLibraryXMP::SetProperty(const TXmpPropertyName& name, TXmpForm formIfNew,
                                           const std::vector<std::u16string>& values,
                                           const std::string& language) {
    if (!Editable()) return TXmpEditStatus::Unreadable;
    xmp::TQuietXml quiet;
    xmlNodePtr existing = FindPropertyElement(name);
    const bool attribute = existing == nullptr && HasPropertyAttribute(name);
    TXmpForm form = formIfNew;
    if (existing != nullptr) {
        xmlNodePtr array = ArrayOf(existing);
        form = array != nullptr ? ArrayForm(array) : TXmpForm::Simple;
        if (array == nullptr && StructureOf(existing) != nullptr) form = formIfNew;
    } else if (attribute) {
        form = TXmpForm::Simple;
    }
    if ((form == TXmpForm::Simple || form == TXmpForm::Alt) && values.size() != 1)
        return TXmpEditStatus::NotAList;
    if (!language.empty() && form != TXmpForm::Alt) return TXmpEditStatus::NotAnAlternative;
    if (existing != nullptr && SameValues(existing, form, values, language))
        return TXmpEditStatus::Unchanged;
    // Only one item of an existing alternative changes. With no existing property, the code below
    // builds a new Alt holding just this language.
    if (!language.empty() && existing != nullptr) {
        // One value of an alternative: replaced where it stands, or added (x-default first).
        xmlNodePtr array = ArrayOf(existing);
        for (xmlNodePtr item = array->children; item != nullptr; item = item->next) {
            if (!IsElement(item, kRdfNamespace, "li") || Language(item) != language) continue;
            xmlNodePtr text = xmlNewDocText(document_, Xml(XmlSafeUtf8(values[0]).c_str()));
            // Every child of the matched item is freed, elements as well, before the new text goes
            // in.
            while (item->children != nullptr) {
                xmlNodePtr child = item->children;
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            }
            if (text != nullptr) xmlAddChild(item, text);
            Reread();
            return TXmpEditStatus::Done;
        }
        AppendItem(document_, array, values[0], language, language == "x-default");
        Reread();
        return TXmpEditStatus::Done;
    }
    // The new element is built beside the old one, then moved in front of it so the property keeps
    // its place. The sweep below then frees the old element.
    xmlNodePtr parent = existing != nullptr ? existing->parent : DescriptionFor(name);
    if (parent == nullptr) return TXmpEditStatus::Unreadable;
    xmlNodePtr built = BuildProperty(parent, name, form, values, language);
    if (built != nullptr && existing != nullptr) {
        // In the place of the old value, which goes with every other occurrence.
        xmlUnlinkNode(built);
        xmlAddPrevSibling(existing, built);
    }
    // Every other element occurrence and any attribute form in all top-level descriptions go. The
    // type check keeps xmlHasNsProp's DTD default declarations, which are not attributes, out of
    // xmlRemoveProp.
    for (xmlNodePtr description : xmp::Select(document_, nullptr, kDescriptions)) {
        xmlNodePtr child = description->children;
        while (child != nullptr) {
            xmlNodePtr next = child->next;
            if (child != built && IsNamed(child, name)) {
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            }
            child = next;
        }
        if (xmlAttrPtr old =
                xmlHasNsProp(description, Xml(name.name.c_str()), Xml(name.namespaceUri.c_str()));
            old != nullptr && old->type == XML_ATTRIBUTE_NODE)
            xmlRemoveProp(old);
    }
    Reread();
    return TXmpEditStatus::Done;
}

TXmpEditStatus TPDFLibraryXMP::AddItems(const TXmpPropertyName& name, TXmpForm formIfNew,
                                        const std::vector<std::u16string>& values) {
    if (!Editable()) return TXmpEditStatus::Unreadable;
    xmp::TQuietXml quiet;
    xmlNodePtr existing = FindPropertyElement(name);
    // A missing property becomes a new list made by SetProperty with these values, but only for
    // Bag or Seq. An attribute form is simple and cannot take items.
    if (existing == nullptr) {
        if (HasPropertyAttribute(name) ||
            (formIfNew != TXmpForm::Bag && formIfNew != TXmpForm::Seq))
            return TXmpEditStatus::NotAList;
        return SetProperty(name, formIfNew, values, std::string());
    }
    xmlNodePtr array = ArrayOf(existing);
    if (array == nullptr || ArrayForm(array) == TXmpForm::Alt) return TXmpEditStatus::NotAList;
    // This return comes before the placeholder removal, so adding nothing leaves a lone empty item
    // in place.
    if (values.empty()) return TXmpEditStatus::Unchanged;
    // A list holding one empty item (what a new packet writes for an author not known yet)
    // is an empty list: the first added item takes its place.
    std::vector<xmlNodePtr> items;
    for (xmlNodePtr item = array->children; item != nullptr; item = item->next)
        if (IsElement(item, kRdfNamespace, "li")) items.push_back(item);
    // For example [""] plus ["Ann"] gives ["Ann"], not ["", "Ann"].
    if (items.size() == 1 && FirstElement(items[0]) == nullptr && OwnText(items[0]).empty()) {
        xmlUnlinkNode(items[0]);
        xmlFreeNode(items[0]);
    }
    for (const std::u16string& value : values)
        AppendItem(document_, array, value, std::string(), false);
    Reread();
    return TXmpEditStatus::Done;
}

TXmpEditStatus TPDFLibraryXMP::DeleteProperty(const TXmpPropertyName& name,
                                              const std::string& language) {
    if (!Editable()) return TXmpEditStatus::Unreadable;
    xmp::TQuietXml quiet;
    xmlNodePtr existing = FindPropertyElement(name);
    // With a language, only the element form is looked at, and every item of that language goes,
    // duplicates included. Removing the last item removes the whole property.
    if (!language.empty()) {
        xmlNodePtr array = existing != nullptr ? ArrayOf(existing) : nullptr;
        if (existing == nullptr) return TXmpEditStatus::Unchanged;
        if (array == nullptr || ArrayForm(array) != TXmpForm::Alt)
            return TXmpEditStatus::NotAnAlternative;
        bool removed = false, left = false;
        xmlNodePtr item = array->children;
        while (item != nullptr) {
            xmlNodePtr next = item->next;
            if (IsElement(item, kRdfNamespace, "li")) {
                if (Language(item) == language) {
                    xmlUnlinkNode(item);
                    xmlFreeNode(item);
                    removed = true;
                } else {
                    left = true;
                }
            }
            item = next;
        }
        if (!removed) return TXmpEditStatus::Unchanged;
        if (!left) RemoveProperty(name.namespaceUri.c_str(), name.name.c_str());
        Reread();
        return TXmpEditStatus::Done;
    }
    // Unchanged only when neither the element nor the attribute form exists. Otherwise
    // RemoveProperty takes every occurrence.
    if (existing == nullptr && !HasPropertyAttribute(name)) return TXmpEditStatus::Unchanged;
    RemoveProperty(name.namespaceUri.c_str(), name.name.c_str());
    Reread();
    return TXmpEditStatus::Done;
}

}  // namespace tallowin
