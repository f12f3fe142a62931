// Collects what a cross-reference reader reports, and the reports that stand for their
// numbers as both owners keep them (free ones included).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/objects/structure.h"
#include "engine/structure/xref_reader.h"
#include "support/pdf_builder.h"

namespace tallowin::testing {

struct XRefReport {
    int32_t number = 0;
    int32_t third = 0;
    char kind = 0;
    int64_t second = 0;
};

struct XRefRecorder {
    std::vector<XRefReport> entries;
    std::map<int32_t, XRefReport> kept;
    std::vector<std::string> trailers;
    std::vector<int64_t> sections;
    int64_t start = 0;
    bool ok = false;

    void Attach(TPDFXRefReader& reader) {
        reader.OnEntry = [this](int32_t number, int32_t third, char kind, int64_t second) {
            const XRefReport report{number, third, kind, second};
            entries.push_back(report);
        };
        reader.OnKeptEntry = [this](int32_t number, int32_t third, char kind, int64_t second) {
            kept[number] = XRefReport{number, third, kind, second};
        };
        reader.OnTrailer = [this](const std::string& text) { trailers.push_back(text); };
        reader.OnSection = [this](int64_t offset) { sections.push_back(offset); };
    }

    // The usual calling order over a buffer.
    bool Read(const std::string& bytes, int64_t baseOffset = 0) {
        TPDFXRefReader reader(bytes.data(), static_cast<int64_t>(bytes.size()));
        Attach(reader);
        reader.BaseOffset = baseOffset;
        start = reader.FindStartXRef();
        ok = reader.ReadSection(start);
        return ok;
    }

    // A key's value in the first trailer, as PDF text ("" when absent).
    std::string FirstTrailerValue(const std::string& key) const {
        if (trailers.empty()) return "";
        TPDFStructure pool;
        const auto* dictionary = PDFCast<TPDFDictionary>(pool.ParseText(trailers.front()));
        if (dictionary == nullptr) return "";
        const TPDFObject* value = dictionary->GetValue(key, false);
        return value == nullptr ? "" : value->ToText();
    }
};

// The data of a cross-reference stream with /W [1 2 1]: one {type, second, third} per row.
inline std::string Rows121(const std::vector<std::vector<int>>& rows) {
    std::string data;
    for (const auto& row : rows) {
        data += static_cast<char>(row[0]);
        data += BigEndian(static_cast<uint64_t>(row[1]), 2);
        data += static_cast<char>(row[2]);
    }
    return data;
}

// Looking numbers 0 to last up in an indexed reader finds what a full read kept for them.
inline void ExpectLookupsMatch(TPDFXRefReader& reader, const XRefRecorder& full,
                               const std::string& name, int32_t last) {
    for (int32_t n = 0; n <= last; ++n) {
        TPDFXRefReader::TLookedUp found;
        const bool has = reader.Lookup(n, found);
        ASSERT_EQ(has, full.kept.count(n) == 1) << name << " object " << n;
        if (!has) continue;
        EXPECT_EQ(found.kind, full.kept.at(n).kind) << name << " object " << n;
        EXPECT_EQ(found.second, full.kept.at(n).second) << name << " object " << n;
        EXPECT_EQ(found.third, full.kept.at(n).third) << name << " object " << n;
    }
}

}  // namespace tallowin::testing
