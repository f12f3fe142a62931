/*
 * Turns files that qpdf has written or rewritten into parsed encryption fixtures. RunQpdf and
 * ExtractEncryption produce a rewritten file in a scratch folder shared by the whole process.
 * ReadEncryptionOf then reads that file's trailer through the engine's cross-reference reader and
 * installs a resolver on the pool, which parses referenced objects from the file text on demand.
 * When the chain cannot be read, it builds a small trailer from the last /Encrypt, /Info and /ID
 * found by text search, and resolves objects by scanning for their headers alone. ReadStreamObject
 * is a separate text scan for a single stream.
 */
#include "security/qpdf_fixture.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include <unistd.h>

#include "engine/objects/object.h"
#include "engine/security/security_handler.h"
#include "engine/structure/xref_reader.h"
#include "support/file_bytes.h"
#include "support/scratch_folder.h"

namespace tallowin::testing {

using testing::ReadFileBytes;

namespace {

// The text of indirect object `number` after "number 0 obj", or empty.
std::string ObjectText(const std::string& file, int32_t number) {
    const std::string header = std::to_string(number) + " 0 obj";
    // The last definition wins, as in an incremental update.
    size_t at = file.size();
    // Searches backward, so the last definition is found first. A match counts only at the start
    // of the file or after a line break, which means a search for "1 0 obj" skips the tail of "11
    // 0 obj".
    while (at > 0 && (at = file.rfind(header, at - 1)) != std::string::npos) {
        if (at == 0 || file[at - 1] == '\n' || file[at - 1] == '\r') break;
    }
    // In an empty file the loop never runs and at stays at zero; the compare turns that case into
    // empty text as well.
    if (at == std::string::npos || file.compare(at, header.size(), header) != 0)
        return std::string();
    const size_t start = at + header.size();
    // Without "endobj", the text runs to the end of the file.
    const size_t end = file.find("endobj", start);
    return file.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The newest trailer text and the first-reported offset of every object, read by the
// engine's cross-reference reader.
struct XRefView {
    bool ok = false;
    std::string trailer;
    std::map<int32_t, int64_t> offsets;  // -1: not a plain in-use entry
};

XRefView ReadXRef(const std::string& file) {
    XRefView view;
    TPDFXRefReader reader(file.data(), static_cast<int64_t>(file.size()));
    // emplace leaves an existing key alone, so each object keeps the entry reported first. Free
    // and compressed entries are stored as -1, which ObjectTextAt rejects.
    reader.OnEntry = [&view](int32_t number, int32_t, char kind, int64_t second) {
        view.offsets.emplace(number, kind == 'n' ? second : -1);
    };
    reader.OnTrailer = [&view](const std::string& text) {
        // Only the first trailer reported is kept.
        if (view.trailer.empty()) view.trailer = text;
    };
    const int64_t start = reader.FindStartXRef();
    // A start of zero or less means no startxref was found. A chain that yields no trailer also
    // counts as unread.
    view.ok = start > 0 && reader.ReadSection(start) && !view.trailer.empty();
    return view;
}

// The text of object `number` at a table offset, after its "obj" keyword; empty when the
// offset does not lead to that object's header.
std::string ObjectTextAt(const std::string& file, int32_t number, int64_t offset) {
    // Negative offsets and offsets past the end give empty text, so the caller falls back to a
    // whole-file search.
    if (offset < 0 || static_cast<size_t>(offset) >= file.size()) return std::string();
    size_t at = static_cast<size_t>(offset);
    while (at < file.size() && std::isspace(static_cast<unsigned char>(file[at]))) ++at;
    const std::string digits = std::to_string(number) + " ";
    // The trailing space keeps a search for object 1 from matching the header of object 12.
    if (file.compare(at, digits.size(), digits) != 0) return std::string();
    const size_t keyword = file.find("obj", at);
    // The keyword must lie within 32 bytes of the number. For example, "12 0 obj" puts it 5 bytes
    // on; anything further means the offset led somewhere else.
    if (keyword == std::string::npos || keyword - at > 32) return std::string();
    const size_t end = file.find("endobj", keyword);
    // Skips the three letters of "obj". Without "endobj", the text runs to the end of the file.
    return file.substr(keyword + 3,
                       end == std::string::npos ? std::string::npos : end - keyword - 3);
}

}  // namespace

std::string ScratchPath(const std::string& name) {
    // One folder for the process, removed at exit: later checks read the files again.
    static const ScratchFolder folder;
    return (folder / name).string();
}

bool RunQpdf(const std::vector<std::string>& args) {
    // Numbers each argument file, so calls within one process never reuse a name.
    static int counter = 0;
    const std::string argFile = ScratchPath("qpdf-args-" + std::to_string(++counter) + ".txt");
    {
        std::ofstream out(argFile, std::ios::binary);
        // Writes one argument per line, the layout qpdf reads from an @file. The shell only ever
        // sees the argument file's path.
        for (const auto& a : args) out << a << '\n';
    }
    // Output and errors are discarded; only the exit status matters.
    const int status = std::system(("qpdf '@" + argFile + "' > /dev/null 2>&1").c_str());
    std::filesystem::remove(argFile);
    // -1 means system could not start a command. A process ended by a signal is not WIFEXITED.
    if (status == -1 || !WIFEXITED(status)) return false;
    const int code = WEXITSTATUS(status);
    return code == 0 || code == 3;
}

EncryptFixture ReadEncryptionOf(const std::string& path, TPDFStructure& pool) {
    EncryptFixture fixture;
    const std::string file = ReadFileBytes(path);
    const XRefView xref = ReadXRef(file);
    if (xref.ok) {
        // The resolver outlives this call, so it captures file and xref by value. It captures pool
        // by reference, so the pool must outlive every resolution.
        pool.OnResolve = [&pool, file, xref](TPDFIndRef*, int32_t number, int32_t) -> TPDFObject* {
            const auto found = xref.offsets.find(number);
            std::string text = found == xref.offsets.end()
                                   ? std::string()
                                   : ObjectTextAt(file, number, found->second);
            // Offsets shifted by bytes before the header: search for the object instead.
            if (text.empty()) text = ObjectText(file, number);
            if (text.empty()) return nullptr;
            TPDFObject* value = pool.ParseText(text);
            // Every resolved object is marked with generation 0, whatever generation was
            // requested.
            value->MarkIndirect(static_cast<uint32_t>(number), 0);
            return value;
        };
        fixture.trailer = PDFCast<TPDFDictionary>(pool.ParseText(xref.trailer));
        // A trailer that does not parse as a dictionary falls through to the text search below
        // instead of failing.
        if (fixture.trailer != nullptr) {
            fixture.encrypt = fixture.trailer->GetValue("Encrypt", false);
            fixture.info = PDFCast<TPDFIndRef>(fixture.trailer->GetValue("Info", false));
            fixture.fileId = FileIdOf(fixture.trailer);
            fixture.ok = true;
            return fixture;
        }
    }
    // Without a readable chain (offsets shifted by leading bytes, say): the newest trailer (a
    // table's or a cross-reference stream's dictionary, both plain text) holds the last
    // "/Encrypt N G R" and "/ID [...]" of the file; the /Encrypt object itself is never
    // inside an object stream.
    std::string trailerText = "<<";
    // Takes the last "/Encrypt " and the last "/Info " in the file. A match is dropped when its
    // next R is 40 or more bytes away; "/Encrypt 6 0 R" ends 13 bytes on and is kept.
    for (const std::string key : {"/Encrypt", "/Info"}) {
        const size_t at = file.rfind(key + " ");
        if (at == std::string::npos) continue;
        const size_t end = file.find('R', at);
        if (end != std::string::npos && end - at < 40)
            trailerText += file.substr(at, end + 1 - at) + " ";
    }
    // Walks backward through every "/ID" until one is followed, after white space, by '['. A name
    // such as "/IDTree" fails that test and the walk goes on.
    for (size_t at = file.size();
         at > 0 && (at = file.rfind("/ID", at - 1)) != std::string::npos;) {
        size_t open = at + 3;
        while (open < file.size() && std::isspace(static_cast<unsigned char>(file[open]))) ++open;
        if (open < file.size() && file[open] == '[') {
            const size_t close = file.find(']', open);
            if (close != std::string::npos)
                trailerText += "/ID " + file.substr(open, close + 1 - open);
            break;
        }
        if (at == 0) break;
    }
    trailerText += ">>";
    // This resolver has no offsets to use, so it always searches the text.
    pool.OnResolve = [&pool, file](TPDFIndRef*, int32_t number, int32_t) -> TPDFObject* {
        const std::string text = ObjectText(file, number);
        if (text.empty()) return nullptr;
        TPDFObject* value = pool.ParseText(text);
        value->MarkIndirect(static_cast<uint32_t>(number), 0);
        return value;
    };
    fixture.trailer = PDFCast<TPDFDictionary>(pool.ParseText(trailerText));
    if (fixture.trailer == nullptr) {
        fixture.error = "cannot read the trailer of " + path;
        return fixture;
    }
    // encrypt stays null when no /Encrypt was found, while ok is still set to true.
    fixture.encrypt = fixture.trailer->GetValue("Encrypt", false);
    fixture.info = PDFCast<TPDFIndRef>(fixture.trailer->GetValue("Info", false));
    fixture.fileId = FileIdOf(fixture.trailer);
    fixture.ok = true;
    return fixture;
}

TPDFStream* ReadStreamObject(const std::string& path, int32_t number, TPDFStructure& pool) {
    // Reads the whole file again on each call and uses the object's last definition.
    const std::string text = ObjectText(ReadFileBytes(path), number);
    const size_t keyword = text.find("stream");
    if (keyword == std::string::npos) return nullptr;
    auto* dict = PDFCast<TPDFDictionary>(pool.ParseText(text.substr(0, keyword)));
    if (dict == nullptr) return nullptr;
    size_t start = keyword + 6;
    // After "stream", skips CRLF when present, and otherwise exactly one byte.
    if (text.compare(start, 2, "\r\n") == 0)
        start += 2;
    else
        start += 1;
    // A /Length that is missing or is not an integer reads as -1 and gives nullptr. The bounds
    // check also rejects a length that runs past endobj, such as 40 declared with only 30 bytes
    // left.
    const int32_t length = dict->GetInteger("Length", -1);
    if (length < 0 || start + static_cast<size_t>(length) > text.size()) return nullptr;
    return pool.NewStream(dict, text.substr(start, static_cast<size_t>(length)));
}

EncryptFixture ExtractEncryption(const std::string& source, const std::string& password,
                                 const std::string& scratchName, TPDFStructure& pool) {
    const std::string target = ScratchPath(scratchName);
    // Object streams are disabled so that every object gets its own "N 0 obj" header for the text
    // searches to find. The password lets qpdf read the encrypted source.
    if (!RunQpdf({"--object-streams=disable", "--password=" + password, source, target})) {
        EncryptFixture fixture;
        fixture.error = "qpdf could not rewrite " + source;
        return fixture;
    }
    return ReadEncryptionOf(target, pool);
}

}  // namespace tallowin::testing
