// Looking up entries of indexed classic tables gives what reading every entry keeps.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "structure/xref_recorder.h"

namespace tallowin::testing {
namespace {

// One table section: subsections of (first, entries) with the given line end, then a trailer.
std::string Section(const std::vector<std::pair<int, std::vector<std::string>>>& subsections,
                    const std::string& lineEnd, const std::string& trailer) {
    std::string text = "xref\n";
    for (const auto& [first, entries] : subsections) {
        text += std::to_string(first) + " " + std::to_string(entries.size()) + "\n";
        for (const std::string& entry : entries) text += entry + lineEnd;
    }
    return text + "trailer\n<< " + trailer + " >>\n";
}

std::string E(int64_t offset, int generation, char kind) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%010lld %05d %c", static_cast<long long>(offset),
                  generation, kind);
    return buffer;
}

// Older section first in the file, newer one after it with /Prev.
std::string TwoSections(const std::string& olderEnd, const std::string& newerEnd) {
    std::string file = "%PDF-1.4\n";
    const size_t older = file.size();
    file += Section({{0, {E(0, 65535, 'f'), E(100, 0, 'n'), E(200, 0, 'n'), E(300, 0, 'n')}}},
                    olderEnd, "/Size 4");
    const size_t newer = file.size();
    file += Section({{2, {E(0, 1, 'f')}}, {3, {E(400, 0, 'n'), E(500, 0, 'n')}}}, newerEnd,
                    "/Size 5 /Prev " + std::to_string(older));
    return file + "startxref\n" + std::to_string(newer) + "\n%%EOF\n";
}

TEST(XRefIndex, LookupKeepsWhatAFullReadKeeps) {
    struct Case {
        const char* name;
        std::string file;
        bool indexed;
    } cases[] = {
        {"two 20-byte sections", TwoSections(" \n", "\r\n"), true},
        {"19-byte entries read whole", TwoSections("\n", "\n"), false},
        // The one-entry subsection still has the standard layout up to its extra line end.
        {"21-byte entries read whole", TwoSections(" \r\n", " \r\n"), true},
        {"newer section indexed, older read whole", TwoSections(" \r\n", " \n"), true},
    };
    for (const Case& c : cases) {
        XRefRecorder full;
        ASSERT_TRUE(full.Read(c.file)) << c.name;

        TPDFXRefReader reader(c.file.data(), static_cast<int64_t>(c.file.size()));
        reader.IndexTables = true;
        ASSERT_TRUE(reader.ReadSection(reader.FindStartXRef())) << c.name;
        EXPECT_EQ(reader.HasIndexedTables(), c.indexed) << c.name;
        ExpectLookupsMatch(reader, full, c.name, 8);
    }
    // What a reader says of the first file, independently: 2 freed in the newer section, 3
    // and 4 from it, 1 from the older one, nothing beyond.
    const std::string file = TwoSections(" \n", "\r\n");
    TPDFXRefReader reader(file.data(), static_cast<int64_t>(file.size()));
    reader.IndexTables = true;
    ASSERT_TRUE(reader.ReadSection(reader.FindStartXRef()));
    TPDFXRefReader::TLookedUp found;
    ASSERT_TRUE(reader.Lookup(2, found));
    EXPECT_EQ(found.kind, 'f');
    ASSERT_TRUE(reader.Lookup(4, found));
    EXPECT_EQ(found.second, 500);
    ASSERT_TRUE(reader.Lookup(1, found));
    EXPECT_EQ(found.second, 100);
    EXPECT_FALSE(reader.Lookup(5, found));
}

}  // namespace
}  // namespace tallowin::testing
