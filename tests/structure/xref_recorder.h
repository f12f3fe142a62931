// Collects what a cross-reference reader reports, and the reports that stand for their
// numbers as both owners keep them (free ones included).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/objects/structure.h"
#include "engine/structure/xref_reader.h"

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

}  // namespace tallowin::testing
