// Hostile bytes through the structure readers: the cross-reference chain from the end of the
// buffer with the entries that stand (looked up in indexed tables and undecoded streams as
// well, which must find the same), the damaged-file scanner, the header parse and
// object-stream lookups over decoded data and over a Flate stream decoded as far as needed.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/filters/flate.h"
#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/structure/header_version.h"
#include "engine/structure/object_stream.h"
#include "engine/structure/raw_analyser.h"
#include "engine/structure/xref_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tallowin;
    const char* bytes = reinterpret_cast<const char*>(data);
    const int64_t length = static_cast<int64_t>(size);

    int64_t entries = 0;
    TPDFXRefReader reader(bytes, length);
    reader.OnEntry = [&entries](int32_t, int32_t, char, int64_t) { ++entries; };
    int64_t kept = 0;
    reader.OnTrailer = [](const std::string&) {};
    reader.OnSection = [](int64_t) {};
    std::map<int32_t, TPDFXRefReader::TLookedUp> standing;
    reader.OnKeptEntry = [&kept, &standing](int32_t number, int32_t third, char kind,
                                            int64_t second) {
        ++kept;
        standing[number] = {third, kind, second};
    };
    reader.ReadSection(reader.FindStartXRef());
    if (kept > entries) __builtin_trap();

    // The same chain indexed: a lookup finds what the full read keeps.
    TPDFXRefReader indexed(bytes, length);
    indexed.IndexTables = true;
    indexed.IndexStreams = true;
    indexed.ReadSection(indexed.FindStartXRef());
    if (!indexed.HasIndexedTables()) {
        for (int32_t n = 0; n < 64; ++n) {
            TPDFXRefReader::TLookedUp found;
            const auto it = standing.find(n);
            if (indexed.Lookup(n, found) != (it != standing.end())) __builtin_trap();
            if (it != standing.end() &&
                (found.kind != it->second.kind || found.second != it->second.second ||
                 found.third != it->second.third))
                __builtin_trap();
        }
    }
    const int32_t highest = indexed.HighestListedNumber();
    if (highest >= 0 && !indexed.ListsNumberFrom(highest)) __builtin_trap();
    if (indexed.ListsNumberFrom(highest + 1)) __builtin_trap();
    std::vector<int64_t> offsets;
    indexed.CollectStreamOffsets(length, offsets);

    // A second reader with the header offset as base, as the owners retry.
    const TPDFHeaderVersion header = ReadHeaderVersion(std::string_view(bytes, size));
    if (header.Offset > 0) {
        TPDFXRefReader based(bytes, length);
        based.BaseOffset = header.Offset;
        based.ReadSection(based.FindStartXRef());
    }

    TPDFRawAnalyser scan;
    scan.Scan(bytes, length);

    // The buffer as decoded object-stream data, /First and /N taken from its first bytes.
    if (size >= 4) {
        const int32_t first = data[0] | (data[1] << 8);
        const int32_t count = data[2];
        const std::string decoded(bytes + 4, size - 4);
        TPDFObjectStream whole(decoded, first, count);
        TPDFStructure pool;
        TPDFDictionary* dictionary = pool.NewDictionary();
        dictionary->SetValue("Type", pool.NewName("ObjStm"));
        dictionary->SetValue("First", pool.NewNumber(first));
        dictionary->SetValue("N", pool.NewNumber(count));
        dictionary->SetValue("Filter", pool.NewName("FlateDecode"));
        const TPDFStream* stream = pool.NewStream(dictionary, DeflateBytes(decoded));
        TPDFObjectStreamCache cache(64);
        for (int32_t i = 0; i < count && i < 8; ++i) {
            const int32_t number = static_cast<int32_t>(data[3]) + i;
            std::string fromData;
            std::string fromStream;
            const bool inData = whole.ObjectBytes(number, i, fromData);
            const bool inStream = cache.ObjectBytes(1, stream, number, i, fromStream);
            // Below the first decode window both see the whole data.
            if (decoded.size() < 65536 && (inData != inStream || fromData != fromStream)) {
                __builtin_trap();
            }
        }
    }
    return 0;
}
