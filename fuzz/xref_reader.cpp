// Hostile bytes through the structure readers: the cross-reference chain from the end of the
// buffer, the damaged-file scanner, the header parse and an object-stream lookup.
#include <cstddef>
#include <cstdint>
#include <string>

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
    reader.OnTrailer = [](const std::string&) {};
    reader.OnSection = [](int64_t) {};
    reader.ReadSection(reader.FindStartXRef());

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
        const TPDFObjectStream stream(decoded, first, count);
        for (int32_t i = 0; i < count && i < 8; ++i) {
            std::string found;
            stream.ObjectBytes(static_cast<int32_t>(data[3]) + i, i, found);
            ObjectStreamBytes(decoded, first, count, static_cast<int32_t>(data[3]) + i, i);
        }
    }
    return 0;
}
