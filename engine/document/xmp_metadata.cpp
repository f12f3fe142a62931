#include "engine/document/xmp_metadata.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>

#include "engine/document/xmp_date.h"
#include "engine/document/xmp_packet_text.h"
#include "engine/document/xmp_xml.h"
#include "engine/objects/text_string.h"

namespace tallowin {

using xmp::IsElement;
using xmp::kMetaNamespace;
using xmp::kRdfNamespace;

namespace {

constexpr const char* kPacketBegin = "begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"";
constexpr const char* kPacketEnd = "end=\"w\"";
constexpr const char* kDescriptions = "/x:xmpmeta/rdf:RDF/rdf:Description";

// No network, no DTD loading, no entity substitution: a packet is untrusted file data.
// Blank text stays, so that the parts of a packet no setter touches keep their layout.
constexpr int kParseOptions =
    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;

const xmlChar* Xml(const char* text) {
    return reinterpret_cast<const xmlChar*>(text);
}

bool IsXpacket(const xmlNode* node, const char* dataStart) {
    return node->type == XML_PI_NODE && xmlStrEqual(node->name, Xml("xpacket")) &&
           node->content != nullptr &&
           xmlStrncmp(node->content, Xml(dataStart), static_cast<int>(std::strlen(dataStart))) == 0;
}

bool StartsWithWideOrderMark(const std::string& bytes) {
    auto starts = [&](const char* mark, size_t n) {
        return bytes.size() >= n && std::memcmp(bytes.data(), mark, n) == 0;
    };
    return starts("\xFE\xFF", 2) || starts("\xFF\xFE", 2) || starts("\x00\x00\xFE\xFF", 4);
}

xmlNodePtr NewElement(xmlDocPtr document, xmlNodePtr parent, const char* name) {
    xmlNodePtr element = xmlNewDocNode(document, nullptr, Xml(name), nullptr);
    if (element != nullptr && xmlAddChild(parent, element) == nullptr) {
        xmlFreeNode(element);
        return nullptr;
    }
    return element;
}

// Moves the first rdf:RDF of a packet without x:xmpmeta root (a bare rdf:RDF, an old
// x:xapmeta) under a new x:xmpmeta that replaces the root, so that its properties are kept
// and the setters reach the written text. False when the document holds no rdf:RDF.
bool WrapRdf(xmlDocPtr document, xmlNodePtr root) {
    xmlNodePtr rdf = IsElement(root, kRdfNamespace, "RDF")
                         ? root
                         : xmp::SelectFirst(document, nullptr, "//rdf:RDF");
    if (rdf == nullptr) return false;
    xmlNodePtr meta = xmlNewDocNode(document, nullptr, Xml("xmpmeta"), nullptr);
    if (meta == nullptr) return false;
    xmlSetNs(meta, xmlNewNs(meta, Xml(kMetaNamespace), Xml("x")));
    xmlReplaceNode(root, meta);
    if (rdf != root) xmlUnlinkNode(rdf);
    xmlAddChild(meta, rdf);
    // Declarations the moved tree used from the old root are copied onto it before the
    // old root (and its declarations) is freed.
    xmlReconciliateNs(document, rdf);
    if (rdf != root) xmlFreeNode(root);
    return true;
}

}  // namespace

TPDFLibraryXMP::TPDFLibraryXMP() = default;

void TPDFLibraryXMP::MakePacket() {
    if (packetMade_) return;
    packetMade_ = true;
    xmlInitParser();
    // Before any load the bytes are empty, which gives the empty packet.
    const std::string bytes = std::move(pendingBytes_);
    pendingBytes_.clear();
    ParsePacket(bytes);
    newPacketValues_ = nullptr;
}

TPDFLibraryXMP::~TPDFLibraryXMP() {
    FreeDocument();
}

void TPDFLibraryXMP::FreeDocument() {
    if (document_ != nullptr) xmlFreeDoc(document_);
    document_ = nullptr;
    packetRoot_ = nullptr;
    rdfNode_ = nullptr;
}

void TPDFLibraryXMP::ClearValues() {
    for (std::u16string* value : {&title_, &author_, &subject_, &keywords_, &creator_, &producer_,
                                  &creationDate_, &modDate_, &dcSubject_, &xmpMMSubject_})
        value->clear();
}

void TPDFLibraryXMP::NewPacket() {
    std::u16string trapped;
    TakeNewPacketValues(trapped);
    FreeDocument();
    document_ = xmlNewDoc(Xml("1.0"));
    if (document_ == nullptr) {
        error_ = true;
        return;
    }
    auto* top = reinterpret_cast<xmlNodePtr>(document_);
    xmlAddChild(top, xmlNewDocPI(document_, Xml("xpacket"), Xml(kPacketBegin)));
    packetRoot_ = NewElement(document_, top, "xmpmeta");
    if (packetRoot_ != nullptr) {
        xmlSetNs(packetRoot_, xmlNewNs(packetRoot_, Xml(kMetaNamespace), Xml("x")));
        rdfNode_ = NewElement(document_, packetRoot_, "RDF");
    }
    xmlAddChild(top, xmlNewDocPI(document_, Xml("xpacket"), Xml(kPacketEnd)));
    if (rdfNode_ == nullptr) {
        FreeDocument();
        error_ = true;
        return;
    }
    xmlSetNs(rdfNode_, xmlNewNs(rdfNode_, Xml(kRdfNamespace), Xml("rdf")));
    WriteDefaults(trapped);
}

namespace {

// A date of the information dictionary in the XMP form; empty for text that is no date.
std::u16string NewPacketDate(const std::u16string& text) {
    if (text.empty()) return {};
    const std::u16string date = XmpDate(text.rfind(u"D:", 0) == 0 ? text : u"D:" + text);
    const bool isDate = date.size() >= 4 && date.compare(0, 2, u"D:") != 0 &&
                        std::all_of(date.begin(), date.begin() + 4,
                                    [](char16_t c) { return c >= u'0' && c <= u'9'; });
    return isDate ? date : std::u16string();
}

}  // namespace

// A packet made anew for a document that has none says what the information dictionary
// says: empty elements would tell readers that prefer XMP that the title is empty.
void TPDFLibraryXMP::TakeNewPacketValues(std::u16string& trapped) {
    if (!newPacketValues_) return;
    TXmpNewPacketValues values = newPacketValues_();
    newPacketValues_ = nullptr;
    title_ = std::move(values.title);
    author_ = std::move(values.author);
    subject_ = std::move(values.subject);
    keywords_ = std::move(values.keywords);
    creator_ = std::move(values.creator);
    producer_ = std::move(values.producer);
    creationDate_ = NewPacketDate(values.creationDate);
    modDate_ = NewPacketDate(values.modDate);
    if (values.trapped == u"True" || values.trapped == u"False" || values.trapped == u"Unknown")
        trapped = std::move(values.trapped);
}

void TPDFLibraryXMP::WriteDefaults(const std::u16string& trapped) {
    ReplaceProperty("dc", "format", TPropertyForm::Simple, u"application/pdf");
    const struct {
        const char* prefix;
        const char* name;
        TPropertyForm form;
        const std::u16string& value;
    } properties[] = {
        {"dc", "creator", TPropertyForm::Seq, author_},
        {"dc", "description", TPropertyForm::Alt, subject_},
        {"dc", "title", TPropertyForm::Alt, title_},
        {"xmp", "CreatorTool", TPropertyForm::Simple, creator_},
        {"xmp", "CreateDate", TPropertyForm::Simple, creationDate_},
        {"xmp", "ModifyDate", TPropertyForm::Simple, modDate_},
        {"pdf", "Keywords", TPropertyForm::Simple, keywords_},
        {"pdf", "Producer", TPropertyForm::Simple, producer_},
        {"pdf", "Trapped", TPropertyForm::Simple, trapped},
    };
    for (const auto& property : properties) {
        if (!property.value.empty())
            ReplaceProperty(property.prefix, property.name, property.form, property.value);
    }
}

// ---- loading -------------------------------------------------------------------------------

void TPDFLibraryXMP::LoadPacket(std::string bytes, TXmpNewPacketSource newPacketValues) {
    // Whatever the bytes give replaces the packet there is: no need to make or keep it.
    FreeDocument();
    pendingBytes_ = std::move(bytes);
    newPacketValues_ = pendingBytes_.empty() ? std::move(newPacketValues) : nullptr;
    packetMade_ = false;
}

void TPDFLibraryXMP::ParsePacket(const std::string& bytes) {
    if (error_) return;
    xmp::TQuietXml quiet;
    keepStream_ = false;
    // The packet mirrors the document just loaded: whatever cannot be read gives the empty
    // packet, never the values of an earlier document.
    ClearValues();
    if (bytes.empty()) {
        NewPacket();
        return;
    }
    // Setters still work on an empty tree, but what they make is never written.
    auto keep = [this] {
        NewPacket();
        keepStream_ = !error_;
    };
    if (bytes.size() > kMaxPacketSize) {
        keep();
        return;
    }
    // UTF-16 and UTF-32 packets announce themselves by their order mark; everything else is
    // read as UTF-8 with invalid sequences replaced, whatever a declaration claims.
    const bool wide = StartsWithWideOrderMark(bytes);
    const std::string text = wide ? bytes : UnicodeToUtf8(Utf8ToUnicode(bytes));
    xmlDocPtr parsed = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr,
                                     wide ? nullptr : "UTF-8", kParseOptions);
    if (!TakeDocument(parsed)) {
        keep();
        return;
    }
    EnsureWrapper();
    ReadValues();
}

namespace {

// libxml2 writes namespace names as they are, unescaped: one holding < & or " would come
// out as XML that no longer parses. Such a name is no URI anyway.
bool HasUnwritableNamespace(xmlNodePtr root) {
    for (xmlNodePtr node = root; node != nullptr;) {
        if (node->type == XML_ELEMENT_NODE) {
            for (xmlNsPtr ns = node->nsDef; ns != nullptr; ns = ns->next) {
                const auto* href = reinterpret_cast<const char*>(ns->href);
                if (href != nullptr && std::strpbrk(href, "<&\"") != nullptr) return true;
            }
        }
        // Depth first without recursion: down, else along, else up until a next sibling.
        if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
            node = node->children;
            continue;
        }
        while (node != nullptr && node != root && node->next == nullptr) node = node->parent;
        if (node == nullptr || node == root) break;
        node = node->next;
    }
    return false;
}

}  // namespace

bool TPDFLibraryXMP::TakeDocument(_xmlDoc* parsed) {
    if (parsed == nullptr) return false;
    // XMP packets carry no DTD; one here can only serve entity tricks.
    xmlNodePtr root = xmlDocGetRootElement(parsed);
    if (parsed->intSubset != nullptr || parsed->extSubset != nullptr || root == nullptr ||
        HasUnwritableNamespace(root) ||
        (!IsElement(root, kMetaNamespace, "xmpmeta") && !WrapRdf(parsed, root))) {
        xmlFreeDoc(parsed);
        return false;
    }
    FreeDocument();
    document_ = parsed;
    packetRoot_ = xmlDocGetRootElement(document_);
    rdfNode_ = xmp::SelectFirst(document_, nullptr, "/x:xmpmeta/rdf:RDF");
    if (rdfNode_ == nullptr) {
        rdfNode_ = NewElement(document_, packetRoot_, "RDF");
        if (rdfNode_ == nullptr) return false;
        xmlSetNs(rdfNode_, xmp::EnsureNamespace(rdfNode_, kRdfNamespace, "rdf"));
    }
    return true;
}

// A packet read without its xpacket instructions gets them, so that every written packet
// has the same frame and padding.
void TPDFLibraryXMP::EnsureWrapper() {
    auto* top = reinterpret_cast<xmlNodePtr>(document_);
    bool hasBegin = false, hasEnd = false, afterRoot = false;
    for (xmlNodePtr node = top->children; node != nullptr; node = node->next) {
        if (node == packetRoot_) afterRoot = true;
        if (!afterRoot && IsXpacket(node, "begin")) hasBegin = true;
        if (afterRoot && IsXpacket(node, "end")) hasEnd = true;
    }
    if (!hasBegin) {
        xmlNodePtr begin = xmlNewDocPI(document_, Xml("xpacket"), Xml(kPacketBegin));
        if (begin != nullptr && xmlAddPrevSibling(top->children, begin) == nullptr)
            xmlFreeNode(begin);
    }
    if (!hasEnd) {
        xmlNodePtr end = xmlNewDocPI(document_, Xml("xpacket"), Xml(kPacketEnd));
        if (end != nullptr && xmlAddChild(top, end) == nullptr) xmlFreeNode(end);
    }
}

void TPDFLibraryXMP::ReadValues() {
    auto elementValue = [&](const char* path, std::u16string& value) {
        xmlNodePtr element = xmp::SelectFirst(document_, nullptr, path);
        if (element != nullptr) value = xmp::FirstChildText(element);
        return element != nullptr;
    };
    // Simple properties may also be written as attributes of a description.
    auto simpleValue = [&](const char* prefix, const char* name, std::u16string& value) {
        const std::string path = std::string(kDescriptions) + "/" + prefix + ":" + name;
        if (elementValue(path.c_str(), value)) return;
        for (xmlNodePtr description : xmp::Select(document_, nullptr, kDescriptions)) {
            xmlChar* text = xmlGetNsProp(description, Xml(name), Xml(xmp::NamespaceOf(prefix)));
            if (text == nullptr) continue;
            value = Utf8ToUnicode(reinterpret_cast<const char*>(text));
            xmlFree(text);
            return;
        }
    };
    elementValue("/x:xmpmeta/rdf:RDF/rdf:Description/dc:title/rdf:Alt/rdf:li", title_);
    elementValue("/x:xmpmeta/rdf:RDF/rdf:Description/dc:creator/rdf:Bag/rdf:li", author_);
    elementValue("/x:xmpmeta/rdf:RDF/rdf:Description/dc:creator/rdf:Seq/rdf:li", author_);
    elementValue("/x:xmpmeta/rdf:RDF/rdf:Description/dc:description/rdf:Alt/rdf:li", subject_);
    simpleValue("pdf", "Keywords", keywords_);
    simpleValue("xmp", "CreatorTool", creator_);
    simpleValue("pdf", "Producer", producer_);
    simpleValue("xmp", "CreateDate", creationDate_);
    simpleValue("xmp", "ModifyDate", modDate_);
    elementValue("/x:xmpmeta/rdf:RDF/rdf:Description/dc:subject/rdf:Bag/rdf:li", dcSubject_);
    elementValue("/x:xmpmeta/rdf:RDF/rdf:Description/xmpMM:subject/rdf:Seq/rdf:li", xmpMMSubject_);
}

// ---- writing -------------------------------------------------------------------------------

std::string TPDFLibraryXMP::SavePacket() {
    MakePacket();
    if (error_ || keepStream_ || document_ == nullptr) return {};
    return xmp::SerializedPacket(document_);
}

bool TPDFLibraryXMP::Update(std::u16string& cached, const std::u16string& text) {
    MakePacket();
    if (error_ || cached == text) return false;
    cached = text;
    return true;
}

void TPDFLibraryXMP::SetTitle(const std::u16string& text) {
    if (Update(title_, text)) ReplaceProperty("dc", "title", TPropertyForm::Alt, text);
}
void TPDFLibraryXMP::SetAuthor(const std::u16string& text) {
    if (Update(author_, text)) ReplaceProperty("dc", "creator", TPropertyForm::Seq, text);
}
void TPDFLibraryXMP::SetSubject(const std::u16string& text) {
    if (Update(subject_, text)) ReplaceProperty("dc", "description", TPropertyForm::Alt, text);
}
void TPDFLibraryXMP::SetKeywords(const std::u16string& text) {
    if (Update(keywords_, text)) ReplaceProperty("pdf", "Keywords", TPropertyForm::Simple, text);
}
void TPDFLibraryXMP::SetCreator(const std::u16string& text) {
    if (Update(creator_, text)) ReplaceProperty("xmp", "CreatorTool", TPropertyForm::Simple, text);
}
void TPDFLibraryXMP::SetProducer(const std::u16string& text) {
    if (Update(producer_, text)) ReplaceProperty("pdf", "Producer", TPropertyForm::Simple, text);
}
void TPDFLibraryXMP::SetCreationDate(const std::u16string& text) {
    const std::u16string date = XmpDate(text);
    if (Update(creationDate_, date))
        ReplaceProperty("xmp", "CreateDate", TPropertyForm::Simple, date);
}
void TPDFLibraryXMP::SetModDate(const std::u16string& text) {
    const std::u16string date = XmpDate(text);
    if (Update(modDate_, date)) ReplaceProperty("xmp", "ModifyDate", TPropertyForm::Simple, date);
}
void TPDFLibraryXMP::SetDCSubject(const std::u16string& text) {
    if (Update(dcSubject_, text))
        ReplaceProperty("dc", "subject", TPropertyForm::BagUnlessEmpty, text);
}
void TPDFLibraryXMP::SetXMPMMSubject(const std::u16string& text) {
    if (Update(xmpMMSubject_, text))
        ReplaceProperty("xmpMM", "subject", TPropertyForm::SeqUnlessEmpty, text);
}

// ---- properties ----------------------------------------------------------------------------

_xmlNode* TPDFLibraryXMP::FindDescription(const char* namespaceName) const {
    xmlNodePtr found = nullptr;
    for (xmlNodePtr description : xmp::Select(document_, nullptr, kDescriptions)) {
        for (xmlNsPtr declared = description->nsDef; declared != nullptr;
             declared = declared->next) {
            if (declared->prefix != nullptr && declared->href != nullptr &&
                xmlStrEqual(declared->href, Xml(namespaceName))) {
                found = description;
                break;
            }
        }
    }
    return found;
}

_xmlNode* TPDFLibraryXMP::NewDescription(const char* prefix, const char* namespaceName) {
    // Every description of a packet describes the same resource: take over the rdf:about of
    // the others, or write the empty one (readers skip descriptions without rdf:about).
    xmlChar* about = nullptr;
    for (xmlNodePtr existing : xmp::Select(document_, nullptr, kDescriptions)) {
        about = xmlGetNsProp(existing, Xml("about"), Xml(kRdfNamespace));
        if (about != nullptr) break;
    }
    xmlNodePtr description = NewElement(document_, rdfNode_, "Description");
    if (description != nullptr) {
        xmlNsPtr rdf = xmp::EnsureNamespace(description, kRdfNamespace, "rdf");
        xmlSetNs(description, rdf);
        if (rdf != nullptr && rdf->prefix != nullptr)
            xmlSetNsProp(description, rdf, Xml("about"), about != nullptr ? about : Xml(""));
        xmlNewNs(description, Xml(namespaceName), Xml(prefix));
    }
    if (about != nullptr) xmlFree(about);
    return description;
}

// A property appears once in a packet: an element elsewhere (in a description declaring the
// namespace only through rdf:RDF, say) or an attribute of the same name would otherwise
// outlive the new value and be what readers find first.
void TPDFLibraryXMP::RemoveProperty(const char* namespaceName, const char* name) {
    for (xmlNodePtr description : xmp::Select(document_, nullptr, kDescriptions)) {
        xmlNodePtr child = description->children;
        while (child != nullptr) {
            xmlNodePtr next = child->next;
            if (IsElement(child, namespaceName, name)) {
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            }
            child = next;
        }
        if (xmlAttrPtr attribute = xmlHasNsProp(description, Xml(name), Xml(namespaceName));
            attribute != nullptr && attribute->type == XML_ATTRIBUTE_NODE)
            xmlRemoveProp(attribute);
    }
}

void TPDFLibraryXMP::ReplaceProperty(const char* prefix, const char* name, TPropertyForm form,
                                     const std::u16string& text) {
    if (document_ == nullptr || rdfNode_ == nullptr) return;
    xmp::TQuietXml quiet;
    const char* namespaceName = xmp::NamespaceOf(prefix);
    RemoveProperty(namespaceName, name);
    if (text.empty() &&
        (form == TPropertyForm::BagUnlessEmpty || form == TPropertyForm::SeqUnlessEmpty))
        return;
    xmlNodePtr description = FindDescription(namespaceName);
    if (description == nullptr) description = NewDescription(prefix, namespaceName);
    if (description == nullptr) return;
    // A description without rdf:about is invalid XMP and readers skip it, so the value just
    // written would be invisible to them.
    if (!xmlHasNsProp(description, Xml("about"), Xml(kRdfNamespace)) &&
        !xmlHasProp(description, Xml("about"))) {
        xmlNsPtr rdf = xmp::EnsureNamespace(description, kRdfNamespace, "rdf");
        if (rdf != nullptr && rdf->prefix != nullptr)
            xmlSetNsProp(description, rdf, Xml("about"), Xml(""));
    }
    xmlNodePtr property = NewElement(document_, description, name);
    if (property == nullptr) return;
    xmlSetNs(property, xmp::EnsureNamespace(property, namespaceName, prefix));
    xmlNodePtr holder = property;
    if (form != TPropertyForm::Simple) {
        const char* container = form == TPropertyForm::Alt              ? "Alt"
                                : form == TPropertyForm::Seq            ? "Seq"
                                : form == TPropertyForm::SeqUnlessEmpty ? "Seq"
                                                                        : "Bag";
        xmlNodePtr array = NewElement(document_, property, container);
        xmlNodePtr item = array != nullptr ? NewElement(document_, array, "li") : nullptr;
        if (item == nullptr) return;
        xmlNsPtr rdf = xmp::EnsureNamespace(array, kRdfNamespace, "rdf");
        xmlSetNs(array, rdf);
        xmlSetNs(item, rdf);
        if (form == TPropertyForm::Alt) xmlNodeSetLang(item, Xml("x-default"));
        holder = item;
    }
    const std::string value = XmlSafeUtf8(text);
    if (!value.empty()) xmlAddChild(holder, xmlNewDocText(document_, Xml(value.c_str())));
}

}  // namespace tallowin
