// Decodes real streams of the shared corpus with the filter chain and compares the result
// with an independent reader's decoded data (qpdf, run as a separate program).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "engine/filters/filter_chain.h"
#include "engine/objects/object.h"
#include "engine/objects/structure.h"

namespace tallowin {
namespace {

namespace fs = std::filesystem;

// Each file contributes at most this many stream ids, which bounds the qpdf runs: every stream
// costs two data runs plus the show-object runs its dictionary needs.
constexpr int kStreamsPerFile = 8;

// Wraps the text in single quotes for the shell; each embedded quote becomes '\'' (close, escaped
// quote, reopen), so a'b turns into 'a'\''b'.
std::string Quote(const std::string& s) {
    return "'" + std::regex_replace(s, std::regex("'"), "'\\''") + "'";
}

// Output and exit status of a shell command (stderr discarded).
std::string Shell(const std::string& command, int& status) {
    std::string out;
    // stderr is sent to /dev/null so only stdout reaches the returned string; if popen fails,
    // status is -1 and the result is empty.
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr) {
        status = -1;
        return out;
    }
    // The loop below reads in 64 KiB chunks until fread returns 0, so output of any length is
    // collected.
    char buffer[65536];
    std::size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    const int raw = pclose(pipe);
    // A process that ended by a signal rather than a normal exit also reports -1, so callers can
    // treat any non-zero status as failure.
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// Reads one PDF only through qpdf runs. Objects that qpdf prints are parsed by the engine into
// pool_, and cache_ keeps each (number, generation) result, failures included as null, so each
// object is shown once. The constructor hooks the pool's resolver to Object, so references inside
// parsed dictionaries fetch their targets on demand through the same cache.
class QpdfFile {
  public:
    explicit QpdfFile(std::string path) : path_(std::move(path)) {
        pool_.OnResolve = [this](TPDFIndRef*, int32_t number, int32_t generation) -> TPDFObject* {
            return Object(number, generation);
        };
    }

    // Lists up to kStreamsPerFile stream objects in the order qpdf's JSON gives them; a non-zero
    // qpdf exit gives an empty list. The JSON is scanned with a regular expression rather than
    // parsed.
    std::vector<std::pair<int, int>> Streams() {
        int status = 0;
        const std::string json =
            Shell("qpdf --json=2 --json-key=qpdf --json-stream-data=none " + Quote(path_), status);
        std::vector<std::pair<int, int>> ids;
        if (status != 0) return ids;
        // Matches keys such as "obj:12 0 R" whose value opens with a "stream" member; the two
        // groups are the object number and generation.
        static const std::regex streamKey(R"re("obj:(\d+) (\d+) R": \{\s*"stream")re");
        for (auto it = std::sregex_iterator(json.begin(), json.end(), streamKey);
             it != std::sregex_iterator() && ids.size() < kStreamsPerFile; ++it)
            ids.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
        return ids;
    }

    // The stream's dictionary as qpdf prints it, parsed by the engine.
    TPDFDictionary* Dictionary(int number, int generation) {
        return PDFCast<TPDFDictionary>(Object(number, generation));
    }

    TPDFStream* Stream(TPDFDictionary* dictionary, const std::string& raw) {
        return pool_.NewStream(dictionary, raw);
    }

    // mode is a qpdf flag; the test passes --raw-stream-data or --filtered-stream-data, and status
    // receives qpdf's exit code.
    std::string Data(int number, int generation, const char* mode, int& status) {
        return Shell("qpdf --show-object=" + std::to_string(number) + "," +
                         std::to_string(generation) + " " + mode + " " + Quote(path_),
                     status);
    }

  private:
    TPDFObject* Object(int number, int generation) {
        const auto key = std::make_pair(number, generation);
        if (auto it = cache_.find(key); it != cache_.end()) return it->second;
        int status = 0;
        std::string text = Shell("qpdf --show-object=" + std::to_string(number) + "," +
                                     std::to_string(generation) + " " + Quote(path_),
                                 status);
        // qpdf prints a stream's dictionary after this header line, and cutting it leaves only the
        // dictionary text to parse. The rfind at position 0 is a starts-with test.
        const std::string streamPrefix = "Object is stream.  Dictionary:\n";
        if (text.rfind(streamPrefix, 0) == 0) text = text.substr(streamPrefix.size());
        // Exit status 3 is qpdf's warnings-only result, so objects shown with warnings are still
        // parsed; any other failure is cached as null.
        TPDFObject* value = status == 0 || status == 3 ? pool_.ParseText(text) : nullptr;
        cache_[key] = value;
        return value;
    }

    std::string path_;
    TPDFStructure pool_;
    std::map<std::pair<int, int>, TPDFObject*> cache_;
};

// True when the stream uses an image codec, which the engine leaves encoded on purpose.
bool UsesImageCodec(TPDFDictionary* dictionary) {
    // Filter is either one name or an array; array members that are references are resolved first,
    // and values that are not names never match.
    std::vector<TPDFObject*> names;
    TPDFObject* filter = dictionary->GetValue("Filter", true);
    if (auto* list = PDFCast<TPDFArray>(filter)) {
        for (int32_t i = 0; i < list->Count(); ++i) {
            TPDFObject* item = list->Item(i);
            if (auto* ref = PDFCast<TPDFIndRef>(item)) item = ref->Resolve();
            names.push_back(item);
        }
    } else {
        names.push_back(filter);
    }
    for (TPDFObject* value : names)
        if (auto* name = PDFCast<TPDFName>(value))
            for (const char* codec : {"DCTDecode", "JPXDecode", "CCITTFaxDecode", "JBIG2Decode"})
                if (name->Value() == codec) return true;
    return false;
}

// Every .pdf in the pypdf folder, then the listed qpdf files that exist; directory_iterator throws
// if the pypdf folder cannot be opened.
std::vector<std::string> CorpusFiles() {
    std::vector<std::string> files;
    const fs::path corpus = TALLOWIN_CORPUS_DIR;
    for (const auto& entry : fs::directory_iterator(corpus / "pypdf"))
        if (entry.path().extension() == ".pdf") files.push_back(entry.path().string());
    for (const char* name :
         {"broken-lzw.pdf", "filter-abbreviation.pdf", "indirect-decode-parms.pdf",
          "indirect-filter.pdf", "image-streams-small.pdf", "empty-decode-parms.pdf",
          "big-ostream.pdf", "damaged-stream.pdf"})
        if (fs::exists(corpus / "qpdf" / name)) files.push_back((corpus / "qpdf" / name).string());
    return files;
}

TEST(FilterChainCorpus, AgreesWithQpdfOnRealStreams) {
    int status = 0;
    // A failing qpdf --version means qpdf can't run here, so the whole test is skipped rather than
    // failed.
    Shell("qpdf --version", status);
    if (status != 0) GTEST_SKIP() << "qpdf is not installed";
    int compared = 0;
    for (const std::string& path : CorpusFiles()) {
        QpdfFile file(path);
        for (const auto& [number, generation] : file.Streams()) {
            int rawStatus = 0, filteredStatus = 0;
            const std::string raw = file.Data(number, generation, "--raw-stream-data", rawStatus);
            const std::string expected =
                file.Data(number, generation, "--filtered-stream-data", filteredStatus);
            // Only streams qpdf decodes without complaint (no image codecs, no damage).
            if (rawStatus != 0 || filteredStatus != 0) continue;
            TPDFDictionary* dictionary = file.Dictionary(number, generation);
            ASSERT_NE(dictionary, nullptr) << path << " " << number;
            // Checked after the status test as well, so a stream with an image codec is never
            // compared with qpdf's output.
            if (UsesImageCodec(dictionary)) continue;
            const std::string decoded = RunFilterChain(*file.Stream(dictionary, raw));
            // EXPECT_TRUE on == keeps a mismatch from printing both byte strings; the message
            // gives the path, the object number and both sizes instead.
            EXPECT_TRUE(decoded == expected)
                << path << " object " << number << ": " << decoded.size() << " bytes, qpdf "
                << expected.size();
            ++compared;
        }
    }
    // More than 50 compared streams are required, so a corpus or qpdf setup that skips nearly
    // everything fails instead of passing with nothing checked.
    EXPECT_GT(compared, 50);
}

}  // namespace
}  // namespace tallowin
