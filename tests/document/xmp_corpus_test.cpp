// Real packets of many producers: what we read matches pikepdf, and every packet we write
// after setting a title parses in python3's ElementTree with that title.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "document/xmp_peer.h"
#include "engine/document/document.h"
#include "engine/document/xmp_metadata.h"
#include "engine/objects/file_stream.h"
#include "engine/objects/text_string.h"

#include "support/scratch_folder.h"

namespace tallowin {
namespace {

// For each corpus file that pikepdf opens cleanly and that has /Metadata: the file, the
// password, and pikepdf's dc:title and pdf:Producer, as hex of UTF-8, tab-separated.
constexpr const char* kPeerScript = R"PY(
import sys, json, os, pikepdf
corpus = sys.argv[1]
def hx(s): return (s or '').encode('utf-8', 'surrogatepass').hex()
for line in open(os.path.join(corpus, 'manifest.jsonl')):
    entry = json.loads(line)
    if entry.get('peer_error') or entry.get('peer_check') != 'ok':
        continue
    password = entry.get('user_password') or entry.get('owner_password') or ''
    try:
        with pikepdf.open(os.path.join(corpus, entry['file']), password=password) as pdf:
            if '/Metadata' not in pdf.Root:
                continue
            meta = pdf.open_metadata(set_pikepdf_as_editor=False, update_docinfo=False)
            title, producer = meta.get('dc:title', ''), meta.get('pdf:Producer', '')
    except Exception:
        continue
    print('\t'.join([entry['file'], hx(password), hx(str(title or '')), hx(str(producer or ''))]))
)PY";

// For each written path, prints the path and "ok" only when some rdf:li with xml:lang x-default
// reads exactly "Corpus title". A parse failure prints ERROR and the exception instead of ending
// the run.
constexpr const char* kTitleScript = R"PY(
import sys, xml.etree.ElementTree as ET
for path in sys.argv[1:]:
    try:
        root = ET.fromstring(open(path, 'rb').read())
        titles = [li.text for li in root.iter('{http://www.w3.org/1999/02/22-rdf-syntax-ns#}li')
                  if li.get('{http://www.w3.org/XML/1998/namespace}lang') == 'x-default']
        found = [t for t in titles if t == 'Corpus title']
        print(path, 'ok' if found else 'missing title')
    except Exception as error:
        print(path, 'ERROR', error)
)PY";

// Turns each pair of hex digits into one byte. An empty field, as for a file without a password,
// gives an empty string, and a lone trailing digit is ignored.
std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Two peers check the same files: pikepdf checks the values read from each packet, and ElementTree
// checks the packets written back after a title is set.
TEST(XmpCorpus, ReadsAsPikepdfAndWritesParsablePackets) {
    const std::string corpus = TALLOWIN_CORPUS_DIR;
    // Without the corpus or pikepdf the test is skipped rather than failed, and the message says
    // real packets went untested.
    if (!std::filesystem::exists(corpus + "/manifest.jsonl"))
        GTEST_SKIP() << "corpus missing at " << corpus << ": real packets NOT tested";
    const std::string python = testing::PikepdfPython();
    if (python.empty()) GTEST_SKIP() << "pikepdf missing: real packets NOT tested";
    // The peer runs once over the whole corpus; a non-zero status fails the test and shows the
    // peer's output.
    const testing::TRun peer = testing::Run({python, "-c", kPeerScript, corpus});
    ASSERT_EQ(peer.status, 0) << peer.output;

    // Holds the written packets until the check script below has read them.
    const testing::ScratchFolder scratch;

    const std::string folder = scratch.Path().string();
    std::vector<std::string> written;
    std::istringstream lines(peer.output);
    std::string line;
    int compared = 0;
    while (std::getline(lines, line)) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        if (fields.size() != 4) continue;  // a warning line of the peer
        // The count also numbers the written packets 1.xml, 2.xml and so on, so no two files share
        // a path.
        ++compared;
        const std::string& file = fields[0];
        TPDFDocument document;
        // The password arrives as hex of UTF-8 and is converted to the wide string the loader
        // takes.
        ASSERT_EQ(document.LoadFromBytes(testing::ReadFileBytes(corpus + "/" + file),
                                         Utf8ToUnicode(FromHex(fields[1]))),
                  kLoadOk)
            << file;
        // The peer listed only files with /Metadata, so a null XMP here is a failure, not a skip.
        ASSERT_NE(document.XMP, nullptr);
        EXPECT_EQ(UnicodeToUtf8(document.XMP->Title()), FromHex(fields[2])) << file;
        EXPECT_EQ(UnicodeToUtf8(document.XMP->Producer()), FromHex(fields[3])) << file;

        // The title is set through the Info entry, and the check script later looks for it in the
        // written packet.
        document.SetInfoText("Title", u"Corpus title");
        const std::string path = folder + "/" + std::to_string(compared) + ".xml";
        testing::WriteFileBytes(path, document.GetMetadataText());
        written.push_back(path);
    }
    // Guards against a peer that listed nothing, since every check below would then pass on no
    // input.
    EXPECT_GT(compared, 0) << "no corpus file with metadata";

    // All written packets go to a single python3 run as arguments.
    std::vector<std::string> args = {"python3", "-c", kTitleScript};
    args.insert(args.end(), written.begin(), written.end());
    const testing::TRun check = testing::Run(args);
    ASSERT_EQ(check.status, 0) << check.output;
    std::istringstream results(check.output);
    // Each output line must contain " ok"; a missing title or a parse error shows the offending
    // line.
    for (std::string result; std::getline(results, result);)
        EXPECT_NE(result.find(" ok"), std::string::npos) << result;
}

}  // namespace
}  // namespace tallowin
