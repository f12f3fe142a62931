#include "engine/document/document_information.h"

#include "engine/document/document.h"
#include "engine/document/xmp_metadata.h"
#include "engine/filters/filter_chain.h"
#include "engine/objects/object.h"
#include "engine/objects/text_string.h"

namespace tallowin {

namespace {

// Stream data written by us is stored as given: no filter, no filter parameters.
void StorePlain(TPDFStream& stream, const std::string& bytes) {
    stream.SetStreamData(bytes);
    stream.Dictionary()->DeleteKey("DecodeParms");
}

// What GetInfoText reads, without creating /Info when there is none.
std::u16string CurrentInfoText(TPDFDocument& document, const std::string& key) {
    if (PDFCast<TPDFDictionary>(document.Resolve(document.Trailer->GetValue("Info", false))) ==
        nullptr)
        return {};
    return document.GetInfoText(key);
}

}  // namespace

TXmpNewPacketValues InfoValuesForNewPacket(TPDFDocument& document) {
    TXmpNewPacketValues values;
    auto* information =
        PDFCast<TPDFDictionary>(document.Resolve(document.Trailer->GetValue("Info", false)));
    if (information == nullptr) return values;
    values.title = document.GetInfoText("Title");
    values.author = document.GetInfoText("Author");
    values.subject = document.GetInfoText("Subject");
    values.keywords = document.GetInfoText("Keywords");
    values.creator = document.GetInfoText("Creator");
    values.producer = document.GetInfoText("Producer");
    values.creationDate = document.GetInfoText("CreationDate");
    values.modDate = document.GetInfoText("ModDate");
    if (const auto* trapped =
            PDFCast<TPDFName>(document.Resolve(information->GetValue("Trapped", false))))
        values.trapped = Utf8ToUnicode(trapped->Value());
    return values;
}

TPDFDictionary* TPDFDocument::GetInfo() {
    if (auto* information = PDFCast<TPDFDictionary>(Resolve(Trailer->GetValue("Info", false))))
        return information;
    TPDFDictionary* information = Objects.NewDictionary();
    TPDFIndRef* reference = AddIndirect(information);
    ownInfo_ = reference->RefObjectNumber;
    Trailer->SetValue("Info", reference);
    return information;
}

TPDFDictionary* TPDFDocument::EditableInfo() {
    TPDFDictionary* information = GetInfo();
    const auto* reference = PDFCast<TPDFIndRef>(Trailer->GetValue("Info", false));
    if (reference == nullptr || reference->RefObjectNumber == ownInfo_) return information;
    // A copy through the written form shares no value with the original, so an entry edited
    // in place changes the copy alone.
    auto* copy = PDFCast<TPDFDictionary>(Objects.ParseText(information->ToText()));
    if (copy == nullptr) return information;
    DetachObject(reference->RefObjectNumber);
    TPDFIndRef* own = AddIndirect(copy);
    ownInfo_ = own->RefObjectNumber;
    Trailer->SetValue("Info", own);
    return copy;
}

std::u16string TPDFDocument::GetInfoText(const std::string& key) {
    TPDFObject* value = Resolve(GetInfo()->GetValue(key, false));
    if (const auto* text = PDFCast<TPDFString>(value)) return DecodeTextString(text->Value());
    if (const auto* stream = PDFCast<TPDFStream>(value)) return DecodeStreamText(*stream);
    return {};
}

void SetInfoEntry(TPDFDocument& document, const std::string& key, const std::string& bytes) {
    TPDFDictionary* information = document.EditableInfo();
    TPDFObject* value = information->GetValue(key, false);
    // A string of the entry's own changes in place (keeping its form). A value that is an
    // object of its own may be shared (one date string for both dates, a title that is also
    // an outline's): the entry gets a string of its own instead, and the object is left to
    // whoever else refers to it.
    if (auto* text = PDFCast<TPDFString>(value)) {
        text->SetValue(bytes);
        return;
    }
    if (const auto* reference = PDFCast<TPDFIndRef>(value))
        document.DetachObject(reference->RefObjectNumber);
    information->SetValue(key, document.Objects.NewString(bytes, false));
}

void SyncMetadata(TPDFDocument& document) {
    if (!document.XMP) return;
    const std::string packet = document.XMP->SavePacket();
    // No text means nothing trustworthy to write: emptying the stream would lose metadata.
    if (!packet.empty()) document.SetMetadataText(packet);
}

void TPDFDocument::SetInfoText(const std::string& key, const std::u16string& text) {
    const bool xmpOnly = key == "dc:subject" || key == "xmpMM:subject";
    // The text the entry already reads as: its bytes, and the packet, stay as they are, so
    // that a field written back untouched never changes the file.
    if (!xmpOnly && CurrentInfoText(*this, key) == text) return;
    if (!xmpOnly) SetInfoEntry(*this, key, EncodeTextString(text));
    if (TPDFLibraryXMP* xmp = XMP.get()) {
        if (key == "Title")
            xmp->SetTitle(text);
        else if (key == "Author")
            xmp->SetAuthor(text);
        else if (key == "Subject")
            xmp->SetSubject(text);
        else if (key == "Keywords")
            xmp->SetKeywords(text);
        else if (key == "Creator")
            xmp->SetCreator(text);
        else if (key == "Producer")
            xmp->SetProducer(text);
        else if (key == "CreationDate")
            xmp->SetCreationDate(text);
        else if (key == "ModDate")
            xmp->SetModDate(text);
        else if (key == "dc:subject")
            xmp->SetDCSubject(text);
        else if (key == "xmpMM:subject")
            xmp->SetXMPMMSubject(text);
    }
    SyncMetadata(*this);
}

// The catalog's /Metadata stream is the packet whatever its dictionary says: read as
// anything else, it would be replaced by a fresh packet on the first edit.
std::string TPDFDocument::GetMetadataText() {
    // Reading never creates a catalog.
    auto* catalog = PDFCast<TPDFDictionary>(Resolve(Trailer->GetValue("Root", false)));
    if (catalog == nullptr) return {};
    auto* stream = PDFCast<TPDFStream>(Resolve(catalog->GetValue("Metadata", false)));
    if (stream == nullptr) return {};
    // One byte past the largest packet read is enough to tell a packet is too large: a
    // compressed bomb is never decoded whole.
    return RunFilterChain(*stream, TPDFLibraryXMP::kMaxPacketSize + 1);
}

// Encrypted documents are written too: the writer encrypts every object under the
// document's key (and leaves /Type /Metadata streams plain when /EncryptMetadata is false).
void TPDFDocument::SetMetadataText(const std::string& bytes) {
    TPDFDictionary* catalog = GetCatalog();
    auto* stream = PDFCast<TPDFStream>(Resolve(catalog->GetValue("Metadata", false)));
    if (stream == nullptr) {
        // A catalog that is also a page tree node gains no key: its other role would see it.
        const bool pageTreeNode = catalog->IndexOf("Kids") >= 0 ||
                                  catalog->IndexOf("Parent") >= 0 ||
                                  Resolve(catalog->GetValue("Pages", false)) == catalog;
        if (pageTreeNode) return;
        stream = Objects.NewStream(std::string());
        catalog->SetValue("Metadata", AddIndirect(stream));
    }
    TPDFDictionary* dictionary = stream->Dictionary();
    dictionary->SetValue("Type", Objects.NewName("Metadata"));
    dictionary->SetValue("Subtype", Objects.NewName("XML"));
    StorePlain(*stream, bytes);
}

}  // namespace tallowin
