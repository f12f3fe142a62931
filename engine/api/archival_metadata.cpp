/*
 * Reads the conformance identification of the selected document, edits the extension schema
 * descriptions in its XMP packet, gathers the namespaces of its other metadata streams, and strips
 * its metadata while putting chosen entries back. Each public function takes the selected document
 * from the library, catches every exception through NoteCaughtException and returns a neutral
 * result: empty ids, a partial list, Failed or 0. Packet edits go through PacketEdit, which maps
 * the XMP status to a field outcome and syncs the document only after a change.
 */
#include "engine/api/archival_metadata.h"

#include <algorithm>

#include "engine/api/caught_exception.h"
#include "engine/api/library_access.h"
#include "engine/document/document_information.h"
#include "engine/document/information_entries.h"
#include "engine/document/xmp_metadata.h"
#include "engine/filters/filter_chain.h"
#include "engine/objects/object.h"
#include "engine/objects/text_string.h"

namespace tallowin {

namespace {

// These namespace names are compared exactly with each property's namespace URI, so a name that
// differs in any character is not an identification.
constexpr const char* kPdfaid = "http://www.aiim.org/pdfa/ns/id/";
constexpr const char* kPdfuaid = "http://www.aiim.org/pdfua/ns/id/";
constexpr const char* kPdfxid = "http://www.npes.org/pdfx/ns/id/";

// The local name of a top-level property path ("pdfaid:part" -> "part"); empty for a field
// of a structure.
std::string LocalName(const std::string& path) {
    // A slash or bracket marks a structure field or array item, as in "a:b/c:d" or "a:b[1]", and
    // gives an empty name so the caller skips it. A name without a colon comes back whole.
    if (path.find_first_of("/[") != std::string::npos) return {};
    const size_t colon = path.find(':');
    return colon == std::string::npos ? path : path.substr(colon + 1);
}

// Every namespace name the text declares (xmlns:p="..." or xmlns="...").
void CollectDeclarations(const std::string& text, std::vector<std::string>& uris) {
    // Scans the plain text rather than parsing the XML. Each hit of "xmlns" must be followed by an
    // optional :prefix, an equals sign and a quoted value; a hit without these is skipped.
    for (size_t at = text.find("xmlns"); at != std::string::npos; at = text.find("xmlns", at + 5)) {
        size_t equals = at + 5;
        if (equals < text.size() && text[equals] == ':') {
            while (equals < text.size() && text[equals] != '=' && text[equals] != '>' &&
                   text[equals] != ' ')
                ++equals;
        }
        while (equals < text.size() && (text[equals] == ' ' || text[equals] == '\t')) ++equals;
        // An equals sign in the last position leaves no room for a value.
        if (equals + 1 >= text.size() || text[equals] != '=') continue;
        size_t quote = equals + 1;
        while (quote < text.size() && (text[quote] == ' ' || text[quote] == '\t')) ++quote;
        if (quote >= text.size() || (text[quote] != '"' && text[quote] != '\'')) continue;
        // The value ends at the same quote character that opened it, so xmlns:x='a"b' gives a"b.
        const size_t close = text.find(text[quote], quote + 1);
        // An unclosed quote ends the whole scan, not just this declaration.
        if (close == std::string::npos) break;
        std::string uri = text.substr(quote + 1, close - quote - 1);
        // Duplicates are dropped with a linear search. First-seen order is kept, and the check
        // also covers names already in uris when the function is called.
        if (std::find(uris.begin(), uris.end(), uri) == uris.end()) uris.push_back(std::move(uri));
    }
}

// Every status other than Done and Unchanged is reported as an unreadable packet.
TFieldEditOutcome OutcomeOf(TXmpEditStatus status) {
    switch (status) {
        case TXmpEditStatus::Done:
            return TFieldEditOutcome::Changed;
        case TXmpEditStatus::Unchanged:
            return TFieldEditOutcome::Unchanged;
        default:
            return TFieldEditOutcome::XmpUnreadable;
    }
}

// With no packet, returns XmpUnreadable without calling the edit. SyncMetadata runs only after a
// change, so an unchanged packet leaves the document untouched. Any exception gives Failed.
template <typename Edit>
TFieldEditOutcome PacketEdit(TPDFLibrary& library, Edit edit) {
    try {
        TPDFDocument& document = TPDFLibraryAccess::SelectedDocument(library);
        if (!document.XMP) return TFieldEditOutcome::XmpUnreadable;
        const TFieldEditOutcome outcome = OutcomeOf(edit(*document.XMP));
        if (outcome == TFieldEditOutcome::Changed) SyncMetadata(document);
        return outcome;
    } catch (...) {
        NoteCaughtException();
        return TFieldEditOutcome::Failed;
    }
}

}  // namespace

// /Info is read before the packet, so infoPdfxVersion is filled even when there is no packet or
// the packet names no identification schema.
TConformanceIds GetConformanceIds(TPDFLibrary& library) {
    TConformanceIds ids;
    try {
        TPDFDocument& document = TPDFLibraryAccess::SelectedDocument(library);
        for (const TInfoEntryRecord& entry : ReadInfoEntries(document))
            if (entry.key == "GTS_PDFXVersion") ids.infoPdfxVersion = UnicodeToUtf8(entry.text);
        if (!document.XMP) return ids;
        const std::string text = document.GetMetadataText();
        // The identification schemas' names all end so; a packet without one claims nothing.
        if (text.find("/ns/id/") == std::string::npos || document.XMP->PacketKept()) return ids;
        for (const TXmpPropertyRecord& record : document.XMP->Properties()) {
            const std::string local = LocalName(record.path);
            // Only top-level properties with a value count, and only their first value is used. If
            // a property appears twice, the later record wins.
            if (local.empty() || record.values.empty()) continue;
            const std::string value = UnicodeToUtf8(record.values.front());
            if (record.namespaceUri == kPdfaid && local == "part") ids.pdfaPart = value;
            if (record.namespaceUri == kPdfaid && local == "conformance")
                ids.pdfaConformance = value;
            if (record.namespaceUri == kPdfuaid && local == "part") ids.pdfuaPart = value;
            if (record.namespaceUri == kPdfxid && local == "GTS_PDFXVersion")
                ids.pdfxVersion = value;
        }
    } catch (...) {
        NoteCaughtException();
    }
    return ids;
}

// Copies the descriptions field by field into the packet's record types, keeping their order, then
// lets PacketEdit apply them.
TFieldEditOutcome DescribeXmpSchemas(TPDFLibrary& library,
                                     const std::vector<TXmpSchemaDescription>& schemas) {
    std::vector<TXmpSchemaDescriptionRecord> records;
    for (const TXmpSchemaDescription& schema : schemas) {
        TXmpSchemaDescriptionRecord record{schema.schema, schema.namespaceUri, schema.prefix, {}};
        for (const TXmpPropertyDescription& property : schema.properties)
            record.properties.push_back(
                {property.name, property.valueType, property.category, property.description});
        records.push_back(std::move(record));
    }
    return PacketEdit(library, [&](TPDFLibraryXMP& xmp) { return xmp.DescribeSchemas(records); });
}

TFieldEditOutcome RemoveXmpSchemaDescriptions(TPDFLibrary& library,
                                              const std::vector<std::string>& namespaceUris) {
    return PacketEdit(library, [&](TPDFLibraryXMP& xmp) {
        return xmp.RemoveSchemaDescriptions(namespaceUris);
    });
}

// Walks every object slot of the file and decodes each stream whose /Type is /Metadata, skipping
// the catalog's packet. It collects the namespace names declared in each stream's text. An
// exception returns what was collected up to that point.
std::vector<std::string> OtherPacketNamespaces(TPDFLibrary& library) {
    std::vector<std::string> uris;
    try {
        TPDFDocument& document = TPDFLibraryAccess::SelectedDocument(library);
        TPDFObject* documentPacket = nullptr;
        // Without a catalog or a /Metadata entry, documentPacket stays null and every metadata
        // stream counts.
        if (auto* catalog = PDFCast<TPDFDictionary>(
                document.Resolve(document.Trailer->GetValue("Root", false))))
            documentPacket = document.Resolve(catalog->GetValue("Metadata", false));
        for (size_t i = 0; i < document.SlotCount(); ++i) {
            // Whether the slot was made is read before SlotAt touches it. A slot that was not made
            // before this visit is forgotten after it.
            const bool madeBefore = document.SlotMade(i);
            TPDFIndObj* slot = document.SlotAt(i);
            auto* stream = PDFCast<TPDFStream>(slot->FetchValue());
            if (stream != nullptr && stream != documentPacket) {
                const auto* type = PDFCast<TPDFName>(
                    document.Resolve(stream->Dictionary()->GetValue("Type", false)));
                if (type != nullptr && type->Value() == "Metadata")
                    CollectDeclarations(
                        RunFilterChain(*stream, TPDFLibraryXMP::kMaxPacketSize + 1), uris);
            }
            if (!madeBefore) document.ForgetUnloadedSlot(i);
        }
    } catch (...) {
        NoteCaughtException();
    }
    return uris;
}

// The kept entries and the packet are taken before StripMetadata, which removes them, and are
// written back after it. If the strip fails, nothing is written back and 0 is returned.
int32_t StripMetadataKeeping(TPDFLibrary& library, const TStripKeep& keep) {
    try {
        TPDFDocument& document = TPDFLibraryAccess::SelectedDocument(library);
        std::vector<TInfoEntryRecord> entries;
        // Keys match exactly, and the entries keep the order in which ReadInfoEntries gave them.
        for (TInfoEntryRecord& entry : ReadInfoEntries(document))
            if (std::find(keep.infoKeys.begin(), keep.infoKeys.end(), entry.key) !=
                keep.infoKeys.end())
                entries.push_back(std::move(entry));
        std::string packet;
        // A packet is built only when properties are to be kept and the document has a non-empty
        // packet. Otherwise no XMP is put back.
        if (!keep.xmpProperties.empty() && document.XMP &&
            !document.GetMetadataText().empty()) {
            std::vector<TXmpPropertyName> kept;
            for (const TXmpPropertyKey& key : keep.xmpProperties)
                kept.push_back({key.namespaceUri, key.prefix, key.name});
            packet = document.XMP->PacketKeeping(kept, keep.describedNamespaces);
        }
        if (library.StripMetadata() != 1) return 0;
        for (const TInfoEntryRecord& entry : entries) {
            // A name entry goes back as a name, and a text entry (empty type) as an encoded text
            // string. An entry of any other type is not written back.
            if (entry.type == "name")
                SetInfoName(document, entry.key, UnicodeToUtf8(entry.text));
            else if (entry.type.empty())
                SetInfoEntry(document, entry.key, EncodeTextString(entry.text));
        }
        // An empty result of PacketKeeping loads nothing. Otherwise the packet is loaded and
        // synced into the document.
        if (!packet.empty() && document.XMP) {
            document.XMP->LoadPacket(packet);
            SyncMetadata(document);
        }
        return 1;
    } catch (...) {
        NoteCaughtException();
        return 0;
    }
}

}  // namespace tallowin
