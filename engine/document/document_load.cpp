// Loading: the whole file into memory, the object table, authentication, the page tree
// and the clean-ups a loaded document needs before it can be saved.
#include <algorithm>
#include <new>
#include <string>
#include <string_view>

#include "engine/document/document.h"
#include "engine/document/document_information.h"
#include "engine/document/page_tree.h"
#include "engine/objects/file_stream.h"
#include "engine/objects/object.h"
#include "engine/structure/byte_scan.h"
#include "engine/structure/byte_source.h"
#include "engine/structure/header_version.h"

#include "engine/document/xmp_metadata.h"

namespace tallowin {

namespace {

constexpr size_t kHeadBytes = 1024;
constexpr int64_t kReadChunk = 1 << 20;
// ParseDocument's answer when a rebuild asked for by a lost page tree found none either.
constexpr int32_t kLoadRebuildFoundNoBetter = -1;

// An encrypted file without /ID stays encrypted under its key. Revisions before AES-256
// derived that key from an empty first /ID string, so the /ID written keeps its first string
// empty (readers take it as the file had it); the second marks this version of the file.
void AddIDKeepingKey(TPDFDocument& document) {
    TPDFArray* id = document.EnsureID();
    if (document.EncryptionState() == kEncryptionSupported &&
        !IsAES256Method(document.Security().EncryptionMethod()))
        id->Replace(0, document.Objects.NewString(std::string(), true));
}

}  // namespace

int32_t TPDFDocument::LoadFromStream(TPDFByteStream& stream, const std::u16string& password) {
    std::string bytes;
    try {
        const int64_t size = stream.Size();
        if (size > 0 && stream.Seek(0, TSeekOrigin::Beginning) == 0) {
            bytes.reserve(static_cast<size_t>(size));
            std::string chunk(static_cast<size_t>(std::min(size, kReadChunk)), '\0');
            while (static_cast<int64_t>(bytes.size()) < size) {
                const int64_t n = stream.Read(chunk.data(), static_cast<int64_t>(chunk.size()));
                if (n <= 0) break;
                bytes.append(chunk.data(), static_cast<size_t>(n));
            }
        }
    } catch (const std::bad_alloc&) {
        // A file larger than the memory there is cannot be loaded whole.
        Reset();
        return kLoadNotPdf;
    }
    return LoadFromBytes(std::move(bytes), password);
}

int32_t TPDFDocument::LoadFromBytes(std::string bytes, const std::u16string& password) {
    return LoadFromSource(std::make_shared<TPDFOwnedMemorySource>(std::move(bytes)), password);
}

int32_t TPDFDocument::LoadFromPath(const std::u16string& path, const std::u16string& password) {
    std::shared_ptr<TPDFByteSource> file = TPDFFileSource::Open(PathToUtf8(path));
    if (!file) {
        Reset();
        return kLoadNotPdf;
    }
    return LoadFromSource(std::move(file), password);
}

int32_t TPDFDocument::LoadFromSource(std::shared_ptr<TPDFByteSource> source,
                                     const std::u16string& password) {
    int32_t result = kLoadNotPdf;
    try {
        // Reads the file from `from` on (the header's position), with or without the rebuild
        // a page tree that is not where the table says asks for.
        auto parseFrom = [&](int64_t from, bool rebuildLostPages) {
            Reset();
            FileSize = source->Size();
            file_ = source;
            source_ = from == 0 ? source : std::make_shared<TPDFOffsetSource>(source, from);
            if (from > 0) {
                Repairs.Note(std::to_string(from) +
                             " bytes before the %PDF- header skipped: positions counted from it");
            }
            return ParseDocument(password, rebuildLostPages);
        };
        int64_t from = 0;
        result = parseFrom(from, true);
        if (result == kLoadNotPdf) {
            // Bytes before the header shift every offset: read again from the header on.
            const int64_t header = FindForward("%PDF-", 0);
            if (header > 0) {
                from = header;
                result = parseFrom(from, true);
            }
        }
        // The rebuild found no usable page tree where the table had a catalog: the table's
        // reading, whose objects are where the table says, is the better one.
        if (result == kLoadRebuildFoundNoBetter) result = parseFrom(from, false);
        if (result == kLoadOk) {
            if (XMP) {
                XMP->LoadPacket(GetMetadataText(),
                                [this] { return InfoValuesForNewPacket(*this); });
            }
            TakeLoadBaseline();
        } else {
            Reset();
        }
    } catch (const std::bad_alloc&) {
        // A structure that needs more memory than there is makes the file not loadable; the
        // document is left empty rather than half built.
        Reset();
        result = kLoadNotPdf;
    }
    return result;
}

namespace {

// The text occurs somewhere in the source (read in windows that overlap by its length).
bool SourceHolds(TPDFByteSource& source, std::string_view text) {
    const int64_t overlap = static_cast<int64_t>(text.size()) - 1;
    for (int64_t at = 0; at < source.Size(); at += kReadChunk - overlap) {
        const std::string window = source.Read(at, kReadChunk);
        if (window.find(text) != std::string::npos) return true;
        if (static_cast<int64_t>(window.size()) < kReadChunk) break;
    }
    return false;
}

}  // namespace

int32_t TPDFDocument::ParseDocument(const std::u16string& password, bool rebuildLostPages) {
    rebuild_.reset();
    const TPDFHeaderVersion header = ReadHeaderVersion(ReadSource(0, kHeadBytes));
    // A file without a header is read as it stands, unless the header comes later: reading
    // again from there gives the offsets and the version the file was written with.
    if (!header.Recognised && SourceHolds(Source(), "%PDF-")) return kLoadNotPdf;
    if (!header.Recognised) Repairs.Note("no %PDF- header: the file read as it stands");
    // A header without digits keeps the default, so that a saved file has a usable header.
    if (!header.Version.empty()) {
        Version = header.Version;
    } else if (header.Recognised) {
        Repairs.Note("the header names no version: " + Version + " taken");
    }
    if (!ReadObjectTable()) return kLoadNotPdf;

    TPDFObject* encrypt = Trailer->GetValue("Encrypt", false);
    if (PDFCast<TPDFDictionary>(encrypt) != nullptr || PDFCast<TPDFIndRef>(encrypt) != nullptr) {
        if (!Authenticate(password)) return kLoadBadPassword;
        if (PDFCast<TPDFArray>(Trailer->GetValue("ID", false)) == nullptr) {
            AddIDKeepingKey(*this);
            Repairs.Note("encrypted file without /ID: an /ID added to the trailer");
        }
    }

    // A rebuilt table gains the objects inside object streams once they can be decrypted.
    CompleteRebuild();
    // Checked without creating a catalog, so that a rebuilt table can still supply one.
    auto findCatalog = [this]() {
        return PDFCast<TPDFDictionary>(Resolve(Trailer->GetValue("Root", false)));
    };
    TPDFDictionary* catalog = findCatalog();
    const bool pagesLost = catalog != nullptr && catalog->GetValue("Pages", false) != nullptr &&
                           GetPagesRoot() == nullptr;
    const bool tableCatalog = catalog != nullptr;
    if ((catalog == nullptr || (pagesLost && rebuildLostPages)) && !reconstructed_) {
        // A chain that reads but misses the catalog or page tree (shifted table columns,
        // offsets into nowhere): the objects are in the file, so rebuild by scanning. The
        // scan looks for what the table does not give, freed objects included: an update
        // that freed the page tree the catalog still names leaves its pages readable (as
        // pdfinfo reads them).
        chainFreed_.clear();
        ReconstructTable(catalog == nullptr ? "the catalog is not where the table says"
                                            : "the page tree is not where the table says");
        CompleteRebuild();
        catalog = findCatalog();
        // Headers inside stream data (a stream quoting another object) can outrank the
        // objects the table named without giving a page tree.
        if (tableCatalog && (catalog == nullptr || GetPagesRoot() == nullptr))
            return kLoadRebuildFoundNoBetter;
    }
    if (catalog == nullptr) return kLoadNotPdf;
    chainFreed_.clear();
    // A catalog without a page tree makes a document without pages.
    CreatePageTree(GetPagesRoot());
    EmptyLinearization();
    return kLoadOk;
}

bool TPDFDocument::Authenticate(const std::u16string& password) {
    security_.ReadEncryptDictionary(Trailer->GetValue("Encrypt", false), FileIdOf(Trailer));
    // A reference to nothing: there is no encryption to apply.
    if (security_.EncryptionState() == kEncryptionNone) return true;
    // The given password alone decides; a file that also opens without one still needs it.
    security_.Authenticate(u"");
    const bool accepted = security_.Authenticate(password);
    if (accepted) Password = password;
    return accepted;
}

// A linearized file's parameter dictionary describes the old layout; emptied, the saved
// file no longer claims to be linearized.
void TPDFDocument::EmptyLinearization() {
    const std::string headBytes = ReadSource(0, kHeadBytes);
    const std::string_view head = headBytes;
    if (head.find("/Linearized") == std::string_view::npos) return;
    // The first object header, whatever white space separates its keyword ("60 0\r\nobj").
    size_t keyword = head.find("obj");
    while (keyword != std::string_view::npos &&
           (keyword == 0 || !IsPdfWhiteSpace(static_cast<unsigned char>(head[keyword - 1])))) {
        keyword = head.find("obj", keyword + 1);
    }
    if (keyword == std::string_view::npos) return;
    int64_t i = static_cast<int64_t>(keyword) - 1;
    auto digitAt = [&](int64_t k) { return k >= 0 && IsDigit(head[static_cast<size_t>(k)]); };
    while (i >= 0 && !digitAt(i)) --i;
    while (digitAt(i)) --i;
    while (i >= 0 && !digitAt(i)) --i;
    while (digitAt(i)) --i;
    size_t p = static_cast<size_t>(i + 1);
    const size_t numberStart = p;
    while (p < keyword && IsDigit(head[p])) ++p;
    int32_t number = 0;
    if (p == numberStart || !ParseDigitsInt32(head.substr(numberStart, p - numberStart), number)) {
        return;
    }
    TPDFIndObj* slot = FindObject(number);
    if (slot == nullptr) return;
    auto* dictionary = PDFCast<TPDFDictionary>(slot->FetchValue());
    if (dictionary != nullptr && dictionary->IndexOf("Linearized") >= 0) dictionary->Clear();
}

}  // namespace tallowin
