// The XMP packet of a document: an XML element tree kept in step with the document
// information entries and serialized back into the catalog's /Metadata stream.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/document/xmp_extension_schemas.h"
#include "engine/document/xmp_properties.h"

struct _xmlDoc;
struct _xmlNode;

namespace tallowin {

// What a packet made anew says: the values the information dictionary holds for the pairs,
// dates as PDF dates, Trapped as its name; an empty value gives no element.
struct TXmpNewPacketValues {
    std::u16string title, author, subject, keywords, creator, producer;
    std::u16string creationDate, modDate, trapped;
};
using TXmpNewPacketSource = std::function<TXmpNewPacketValues()>;

class TPDFLibraryXMP {
  public:
    // Packets above this size are not parsed (an XML tree costs many times its text); the
    // packet then stays out of reach and is kept (PacketKept).
    static constexpr size_t kMaxPacketSize = size_t{8} << 20;

    // Starts with the empty packet; Error() when no XML document could be made.
    TPDFLibraryXMP();
    ~TPDFLibraryXMP();
    TPDFLibraryXMP(const TPDFLibraryXMP&) = delete;
    TPDFLibraryXMP& operator=(const TPDFLibraryXMP&) = delete;

    bool Error() {
        MakePacket();
        return error_;
    }

    // Replaces the tree by the packet in the bytes; everything in it but the properties the
    // setters replace is written back. Empty bytes give the empty packet. Bytes that cannot be
    // edited (text that does not parse as XML or holds a DTD, XML without rdf:RDF, an
    // oversized packet) are kept: values read empty and SavePacket gives nothing, so that
    // the stream holding them stays byte for byte as it is. The bytes are parsed on first
    // use: a document loaded only for its facts never builds the tree. When the bytes are
    // empty, the packet made anew takes its values from newPacketValues, asked then.
    void LoadPacket(std::string bytes, TXmpNewPacketSource newPacketValues = {});
    // True when the loaded bytes are kept as they were (see LoadPacket).
    bool PacketKept() {
        MakePacket();
        return keepStream_;
    }
    // The packet as UTF-8 text: "<?xpacket begin=...", x:xmpmeta, the padding block, the end
    // instruction; no XML declaration. Empty when no text can be produced or the packet is
    // kept.
    std::string SavePacket();

    void SetTitle(const std::u16string& text);
    void SetAuthor(const std::u16string& text);
    void SetSubject(const std::u16string& text);
    void SetKeywords(const std::u16string& text);
    void SetCreator(const std::u16string& text);
    void SetProducer(const std::u16string& text);
    // PDF dates are written in the XMP form (XmpDate).
    void SetCreationDate(const std::u16string& text);
    void SetModDate(const std::u16string& text);
    void SetDCSubject(const std::u16string& text);
    void SetXMPMMSubject(const std::u16string& text);

    // Values as last read from or written to the packet.
    const std::u16string& Title() { return Value(title_); }
    const std::u16string& Author() { return Value(author_); }
    const std::u16string& Subject() { return Value(subject_); }
    const std::u16string& Keywords() { return Value(keywords_); }
    const std::u16string& Creator() { return Value(creator_); }
    const std::u16string& Producer() { return Value(producer_); }
    const std::u16string& CreationDate() { return Value(creationDate_); }
    const std::u16string& ModDate() { return Value(modDate_); }
    const std::u16string& DCSubject() { return Value(dcSubject_); }
    const std::u16string& XMPMMSubject() { return Value(xmpMMSubject_); }

    // ---- every property (xmp_properties.cpp) ----------------------------------------------
    // Every property of the packet in document order, structures by path; empty when the
    // packet is kept (PacketKept).
    std::vector<TXmpPropertyRecord> Properties();
    // Replaces the property's values where it stands (its form kept when the packet holds it,
    // formIfNew otherwise). With a language, only that value of a language alternative. Every
    // other occurrence of the property (another description, an attribute) goes.
    TXmpEditStatus SetProperty(const TXmpPropertyName& name, TXmpForm formIfNew,
                               const std::vector<std::u16string>& values,
                               const std::string& language);
    // Appends items to a Bag or Seq (made with formIfNew when missing); a list holding one
    // empty item counts as empty.
    TXmpEditStatus AddItems(const TXmpPropertyName& name, TXmpForm formIfNew,
                            const std::vector<std::u16string>& values);
    // Removes the property (every occurrence), or with a language that value of an
    // alternative (the property when it was the last).
    TXmpEditStatus DeleteProperty(const TXmpPropertyName& name, const std::string& language);

    // ---- descriptions of extension schemas (xmp_extension_schemas.cpp) ----------------------
    // Adds each schema's description to pdfaExtension:schemas (made when missing): a schema
    // already described by namespace gets the properties its description lacks, any other
    // is appended. Unchanged when every one is described already.
    TXmpEditStatus DescribeSchemas(const std::vector<TXmpSchemaDescriptionRecord>& schemas);
    // Removes the descriptions of the schemas with these namespaces (the container when none
    // is left).
    TXmpEditStatus RemoveSchemaDescriptions(const std::vector<std::string>& namespaceUris);
    // The packet as text with only the kept properties (an empty name keeps every property
    // of its namespace) and the descriptions of the schemas of describedUris; the packet
    // itself stays as it is. Empty when the packet cannot be edited.
    std::string PacketKeeping(const std::vector<TXmpPropertyName>& kept,
                              const std::vector<std::string>& describedUris);

  private:
    enum class TPropertyForm { Simple, Seq, Alt, BagUnlessEmpty, SeqUnlessEmpty };

    // The packet is made on first use, from the loaded bytes or empty: a document read only
    // for its facts never needs the XML library, whose start and tree cost more than reading
    // a small file.
    void MakePacket();
    const std::u16string& Value(const std::u16string& cached) {
        MakePacket();
        return cached;
    }
    void ParsePacket(const std::string& bytes);
    void FreeDocument();
    void ClearValues();
    void NewPacket();
    void WriteDefaults(const std::u16string& trapped);
    void TakeNewPacketValues(std::u16string& trapped);
    bool TakeDocument(_xmlDoc* parsed);
    void EnsureWrapper();
    void ReadValues();
    bool Update(std::u16string& cached, const std::u16string& text);
    _xmlNode* FindDescription(const char* namespaceName) const;
    _xmlNode* NewDescription(const char* prefix, const char* namespaceName);
    void RemoveProperty(const char* namespaceName, const char* name);
    void ReplaceProperty(const char* prefix, const char* name, TPropertyForm form,
                         const std::u16string& text);
    // The first element of the property in any description; its attribute form when none.
    _xmlNode* FindPropertyElement(const TXmpPropertyName& name) const;
    bool HasPropertyAttribute(const TXmpPropertyName& name) const;
    // A description for a new property of the namespace (made when none declares it), with
    // an rdf:about.
    _xmlNode* DescriptionFor(const TXmpPropertyName& name);
    // A new property element appended to the parent.
    _xmlNode* BuildProperty(_xmlNode* parent, const TXmpPropertyName& name, TXmpForm form,
                            const std::vector<std::u16string>& values, const std::string& language);
    // After an edit by name: the cached values of the information pairs read anew.
    void Reread();
    // Whether the edits by name can change the packet (made, parsed, not kept).
    bool Editable();

    _xmlDoc* document_ = nullptr;
    _xmlNode* packetRoot_ = nullptr;
    _xmlNode* rdfNode_ = nullptr;
    bool packetMade_ = false;
    // Bytes given to LoadPacket and not parsed yet.
    std::string pendingBytes_;
    TXmpNewPacketSource newPacketValues_;
    bool error_ = false;
    bool keepStream_ = false;
    std::u16string title_, author_, subject_, keywords_, creator_, producer_;
    std::u16string creationDate_, modDate_, dcSubject_, xmpMMSubject_;
};

}  // namespace tallowin
