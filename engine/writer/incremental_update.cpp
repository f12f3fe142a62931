#include "engine/writer/incremental_update.h"

#include <algorithm>
#include <vector>

#include "engine/document/document.h"
#include "engine/document/memory_stream.h"
#include "engine/objects/object.h"
#include "engine/structure/byte_scan.h"
#include "engine/structure/xref_reader.h"
#include "engine/writer/document_writer.h"

namespace tallowin {

namespace {

constexpr int64_t kMaxTableOffset = 9999999999LL;

struct TAppended {
    int32_t number;
    int32_t generation;
    int64_t offset;
};

// Keys of the last trailer that describe its own section, not the document.
constexpr const char* kSectionKeys[] = {"Prev",  "XRefStm", "Size",   "Type",       "W",
                                        "Index", "Length",  "Filter", "DecodeParms"};

bool IsEndOfLine(char c) { return c == '\n' || c == '\r'; }

enum class TSectionKind { Table, Stream, None };

// What stands at the file's last "startxref" offset, looked for a little before and after
// it as readers do (some writers count from elsewhere or leave white space): the "xref"
// keyword of a table, an object header (a cross-reference stream), or neither.
TSectionKind LastSectionKind(TPDFDocument& document) {
    const int64_t offset = document.LastCrossReferenceOffset();
    const int64_t from = std::max<int64_t>(0, offset - 10);
    const std::string window = document.ReadSource(from, 64);
    size_t table = window.find("xref");
    // "xref" inside "startxref" is the end keyword, not a table.
    while (table != std::string::npos && table >= 5 && window.compare(table - 5, 5, "start") == 0)
        table = window.find("xref", table + 4);
    if (table != std::string::npos) return TSectionKind::Table;
    // An object header before the offset belongs to another object.
    return window.find(" obj", static_cast<size_t>(offset - from)) != std::string::npos
               ? TSectionKind::Stream
               : TSectionKind::None;
}

// The trailer's keys that describe the document (/Root, /Info, /ID, /Encrypt ...), with the
// section's own: the new size and the link to the file's last section.
TPDFDictionary* UpdateTrailer(TPDFDocument& document, int32_t size) {
    TPDFDictionary* trailer = document.Objects.NewDictionary();
    for (int32_t i = 0; i < document.Trailer->Count(); ++i) {
        const TPDFDictionary::Pair entry = document.Trailer->Entry(i);
        if (entry.key == nullptr || entry.value == nullptr) continue;
        const std::string& key = entry.key->Value();
        if (std::find(std::begin(kSectionKeys), std::end(kSectionKeys), key) !=
            std::end(kSectionKeys))
            continue;
        trailer->SetValue(key, entry.value);
    }
    trailer->SetValue("Size", document.Objects.NewNumber(size));
    trailer->SetValue("Prev",
                      document.Objects.NewNumber(static_cast<double>(document.LastCrossReferenceOffset())));
    return trailer;
}

// Runs of consecutive numbers, each a subsection.
std::vector<std::pair<size_t, size_t>> Subsections(const std::vector<TAppended>& entries) {
    std::vector<std::pair<size_t, size_t>> runs;
    size_t i = 0;
    while (i < entries.size()) {
        size_t end = i + 1;
        while (end < entries.size() && entries[end].number == entries[end - 1].number + 1) ++end;
        runs.emplace_back(i, end);
        i = end;
    }
    return runs;
}

void PutTable(std::string& update, const std::vector<TAppended>& entries, TPDFDictionary* trailer,
              int64_t position) {
    update += "xref\n";
    for (const auto& [begin, end] : Subsections(entries)) {
        update += std::to_string(entries[begin].number) + " " + std::to_string(end - begin) + "\n";
        for (size_t k = begin; k < end; ++k) {
            char line[20];
            FormatTableLine(line, entries[k].offset, entries[k].generation, 'n');
            update.append(line, sizeof line);
        }
    }
    update += "trailer\n" + trailer->ToText();
    update += "startxref\n" + std::to_string(position) + "\n%%EOF\n";
}

// A cross-reference stream of rows (type 1, offset, generation), unfiltered: it is never
// encrypted, and the few rows of an update gain nothing from compression.
void PutStream(std::string& update, TPDFDocument& document, std::vector<TAppended> entries,
               TPDFDictionary* trailer, int32_t number, int64_t position) {
    entries.push_back({number, 0, position});
    std::sort(entries.begin(), entries.end(),
              [](const TAppended& a, const TAppended& b) { return a.number < b.number; });
    int offsetBytes = 1;
    for (const TAppended& entry : entries) {
        while (offsetBytes < 8 && (entry.offset >> (8 * offsetBytes)) != 0) ++offsetBytes;
    }
    std::string rows;
    for (const TAppended& entry : entries) {
        rows += '\x01';
        for (int b = offsetBytes - 1; b >= 0; --b) {
            rows += static_cast<char>((entry.offset >> (8 * b)) & 0xFF);
        }
        rows += static_cast<char>((entry.generation >> 8) & 0xFF);
        rows += static_cast<char>(entry.generation & 0xFF);
    }
    std::vector<TPDFObject*> index;
    for (const auto& [begin, end] : Subsections(entries)) {
        index.push_back(document.Objects.NewNumber(entries[begin].number));
        index.push_back(document.Objects.NewNumber(static_cast<double>(end - begin)));
    }
    trailer->SetValue("Type", document.Objects.NewName("XRef"));
    trailer->SetValue("Index", document.Objects.NewArray(index));
    trailer->SetValue("W", document.Objects.NewArray(std::vector<int32_t>{1, offsetBytes, 2}));
    trailer->SetValue("Length", document.Objects.NewNumber(static_cast<double>(rows.size())));
    update += std::to_string(number) + " 0 obj\n" + trailer->ToText() + "stream\n" + rows +
              "\nendstream\nendobj\n";
    update += "startxref\n" + std::to_string(position) + "\n%%EOF\n";
}

}  // namespace

TIncrementalUpdateResult BuildIncrementalUpdate(TPDFDocument& document, std::string& update) {
    // A file whose older sections are damaged still has a chain to extend when its last
    // section stands where "startxref" says: the update links to it as any other, and a
    // reader that repaired the file before repairs it the same way, the update's objects
    // coming last. Signatures made over such a file stay valid only this way.
    const TSectionKind lastSection =
        document.LastCrossReferenceOffset() > 0 ? LastSectionKind(document) : TSectionKind::None;
    if (lastSection == TSectionKind::None) return TIncrementalUpdateResult::NoChainToExtend;
    std::vector<TPDFIndObj*> edited = document.EditedSlots();
    update.clear();
    std::sort(edited.begin(), edited.end(), [](const TPDFIndObj* a, const TPDFIndObj* b) {
        return a->ObjectNumber < b->ObjectNumber;
    });
    // Of several slots of one number only the one a lookup finds is the object.
    edited.erase(std::remove_if(edited.begin(), edited.end(),
                                [&](const TPDFIndObj* slot) {
                                    return slot->ObjectNumber <= 0 ||
                                           document.FindObject(slot->ObjectNumber) != slot;
                                }),
                 edited.end());
    // Nothing changed: the file says all there is to say already.
    if (edited.empty()) return TIncrementalUpdateResult::Built;

    const int64_t base = document.SourceSize();
    TPDFMemoryStream out;
    // An update starts on a line of its own, whatever the file's last byte.
    const std::string last = document.ReadSource(base - 1, 1);
    if (last.empty() || !IsEndOfLine(last[0])) out.Write("\n", 1);

    std::vector<TAppended> entries;
    int32_t highest = 0;
    for (TPDFIndObj* slot : edited) {
        const int64_t offset = base + out.Position();
        if (!WriteObject(document, *slot, out)) return TIncrementalUpdateResult::Failed;
        entries.push_back({slot->ObjectNumber, std::clamp(slot->Generation, 0, 65535), offset});
        highest = std::max(highest, slot->ObjectNumber);
    }
    int32_t newSize = std::max(highest + 1, 1);
    if (document.SourceTrailerSize() > newSize &&
        document.SourceTrailerSize() <= kMaxXRefObjectNumber + 1) {
        newSize = static_cast<int32_t>(document.SourceTrailerSize());
    }
    // Objects found beyond the trailer's /Size (a rebuilt table finds every one) count too.
    newSize = std::max(newSize, document.HighestObjectNumber() + 1);
    const int64_t position = base + out.Position();
    update = out.TakeBytes();
    if (lastSection == TSectionKind::Stream) {
        // The stream is an object too: it takes the next free number.
        TPDFDictionary* trailer = UpdateTrailer(document, newSize + 1);
        PutStream(update, document, std::move(entries), trailer, newSize, position);
    } else if (position > kMaxTableOffset) {
        // A table gives offsets in ten digits: a file this large cannot take one.
        return TIncrementalUpdateResult::Failed;
    } else {
        PutTable(update, entries, UpdateTrailer(document, newSize), position);
    }
    return TIncrementalUpdateResult::Built;
}

}  // namespace tallowin
