#include "engine/structure/revision_chain.h"

#include <algorithm>
#include <memory>

#include "engine/objects/object.h"
#include "engine/objects/structure.h"
#include "engine/structure/byte_source.h"
#include "engine/structure/damaged_dictionary.h"
#include "engine/structure/xref_reader.h"

namespace tallowin {

namespace {

constexpr int64_t kScanChunk = 65536;

struct TSection {
    int64_t offset = 0;
    // Index of the section that named this one, -1 for the one "startxref" names.
    int32_t parent = -1;
    // Named by its parent's /XRefStm (else by its /Prev).
    bool viaXRefStm = false;
    bool hasTrailer = false;
    // Its read failed (or a section it leads to did).
    bool failed = false;
    bool isStream = false;
    std::string trailer;
    int64_t prev = -1;
    int64_t xrefStm = -1;
    std::vector<TRevisionEntry> entries;
    // Just past the "%%EOF" line that follows the section; -1 without one.
    int64_t eofEnd = -1;
};

int64_t IntegerEntry(const TPDFDictionary& dictionary, const std::string& key) {
    const auto* value = PDFCast<TPDFNumeric>(dictionary.GetValue(key, false));
    if (value == nullptr) return -1;
    const double v = value->Value();
    if (!(v >= 0) || v > 9.0e15) return -1;
    return static_cast<int64_t>(v);
}

// The first position of text at or after from, -1 without one.
int64_t FindForward(TPDFByteSource& source, const std::string& text, int64_t from) {
    const int64_t size = source.Size();
    for (int64_t at = std::max<int64_t>(0, from); at < size;) {
        const std::string chunk = source.Read(at, kScanChunk);
        if (chunk.size() < text.size()) return -1;
        const size_t found = chunk.find(text);
        if (found != std::string::npos) return at + static_cast<int64_t>(found);
        at += static_cast<int64_t>(chunk.size() - text.size() + 1);
    }
    return -1;
}

// Just past the "%%EOF" that ends the "startxref" after from, and its end of line.
int64_t EndOfLineAfterEof(TPDFByteSource& source, int64_t from) {
    const int64_t keyword = FindForward(source, "startxref", from);
    if (keyword < 0) return -1;
    const int64_t marker = FindForward(source, "%%EOF", keyword + 9);
    if (marker < 0) return -1;
    int64_t end = marker + 5;
    const std::string after = source.Read(end, 2);
    if (!after.empty() && after[0] == '\r') {
        ++end;
        if (after.size() > 1 && after[1] == '\n') ++end;
    } else if (!after.empty() && after[0] == '\n') {
        ++end;
    }
    return end;
}

bool IsPadding(char c) {
    return c == '\0' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Something other than white space or padding stands between from and the end.
bool HoldsBytesAfter(TPDFByteSource& source, int64_t from) {
    for (int64_t at = from; at < source.Size(); at += kScanChunk) {
        const std::string chunk = source.Read(at, kScanChunk);
        if (chunk.empty()) return false;
        if (!std::all_of(chunk.begin(), chunk.end(), IsPadding)) return true;
    }
    return false;
}

// Notes what is wrong with the /Prev of the section at index i; false when nothing is.
bool NoteBrokenPrev(const std::vector<TSection>& sections, size_t i, int64_t size,
                    std::vector<std::string>& damage) {
    const TSection& section = sections[i];
    const int64_t prev = section.prev;
    const std::string from =
        "the /Prev of the section at " + std::to_string(section.offset) + " (" +
        std::to_string(prev) + ")";
    if (prev >= size) {
        damage.push_back(from + " points outside the file");
        return true;
    }
    for (size_t j = 0; j <= i; ++j) {
        if (sections[j].offset == prev) {
            damage.push_back(from + " loops back to a newer section");
            return true;
        }
    }
    for (size_t j = 0; j < sections.size(); ++j) {
        // A table ends with its trailer's "%%EOF" line and holds no other section; a stream
        // object's extent is not measured.
        const TSection& other = sections[j];
        if (j == i || !other.hasTrailer || other.isStream || other.eofEnd < 0) continue;
        if (prev > other.offset && prev < other.eofEnd) {
            damage.push_back(from + " points into the section at " +
                             std::to_string(other.offset));
            return true;
        }
    }
    for (const TSection& other : sections) {
        if (other.offset == prev && other.hasTrailer) return false;
    }
    damage.push_back(from + " leads to no cross-reference section");
    return true;
}

}  // namespace

TRevisionChain ReadRevisionChain(TPDFByteSource& source) {
    TRevisionChain chain;
    const int64_t size = source.Size();
    TPDFXRefReader reader(std::make_unique<TPDFBorrowedSource>(source));
    const int64_t start = reader.FindStartXRef();
    std::vector<TSection> sections;
    TPDFStructure pool;
    reader.OnSection = [&](int64_t offset) {
        if (offset < 0 || (offset == 0 && !sections.empty())) {
            for (size_t i = sections.size(); i-- > 0;) {
                if (sections[i].offset == -offset && !sections[i].failed) {
                    sections[i].failed = true;
                    break;
                }
            }
            return;
        }
        TSection section;
        section.offset = offset;
        for (size_t i = sections.size(); i-- > 0;) {
            if (sections[i].xrefStm == offset) {
                section.parent = static_cast<int32_t>(i);
                section.viaXRefStm = true;
                sections[i].xrefStm = -1;
                break;
            }
            if (sections[i].prev == offset) {
                section.parent = static_cast<int32_t>(i);
                break;
            }
        }
        sections.push_back(std::move(section));
    };
    reader.OnEntry = [&](int32_t number, int32_t third, char kind, int64_t second) {
        if (sections.empty()) return;
        const char normal = kind == 'c' ? 'c' : kind == 'f' || kind == ' ' ? 'f' : 'n';
        sections.back().entries.push_back({number, normal, second, third});
    };
    reader.OnTrailer = [&](const std::string& text) {
        // The trailer of the section being read: the newest one without a trailer whose read
        // has not failed. A trailer read again (a retry with a larger window, after a section
        // it led to failed) finds none and is not taken twice.
        TSection* reading = nullptr;
        for (size_t i = sections.size(); i-- > 0 && reading == nullptr;) {
            if (!sections[i].hasTrailer && !sections[i].failed) reading = &sections[i];
        }
        if (reading == nullptr) return;
        TSection& section = *reading;
        section.hasTrailer = true;
        section.trailer = text;
        if (const TPDFDictionary* trailer = ReadDamagedDictionary(pool, text)) {
            const auto* type = PDFCast<TPDFName>(trailer->GetValue("Type", false));
            section.isStream = type != nullptr && type->Value() == "XRef";
            section.prev = IntegerEntry(*trailer, "Prev");
            section.xrefStm = IntegerEntry(*trailer, "XRefStm");
            if (section.prev == 0) section.prev = -1;
        }
    };
    if (start <= 0 || start >= size) {
        chain.damage.push_back("no startxref names a cross-reference section");
        return chain;
    }
    const bool whole = reader.ReadSection(start);
    for (TSection& section : sections) section.eofEnd = EndOfLineAfterEof(source, section.offset);
    // A chain the reader did not finish is damaged where a /Prev leads nowhere readable; a
    // /XRefStm stream named again by a later update (appending writers copy the trailer) is
    // read once and breaks nothing.
    bool named = false;
    for (size_t i = 0; i < sections.size() && !named; ++i) {
        if (!sections[i].hasTrailer || sections[i].prev <= 0) continue;
        named = NoteBrokenPrev(sections, i, size, chain.damage);
    }
    if (!whole && !named && (sections.empty() || !sections.front().hasTrailer)) {
        chain.damage.push_back("no cross-reference section can be read at " +
                               std::to_string(start));
    }

    // Newest first: a section joins its parent's revision when named by /XRefStm or by a
    // /Prev pointing forward (a linearized file's first-page section naming its main one).
    std::vector<TRevisionSections> newestFirst;
    std::vector<int32_t> revisionOf(sections.size(), -1);
    // Sections named by /XRefStm: they belong to the revision that wrote them.
    std::vector<size_t> streams;
    for (size_t i = 0; i < sections.size(); ++i) {
        const TSection& section = sections[i];
        if (!section.hasTrailer) continue;
        const int32_t parent = section.parent;
        if (section.viaXRefStm) {
            streams.push_back(i);
            continue;
        }
        const bool joins = parent >= 0 && revisionOf[static_cast<size_t>(parent)] >= 0 &&
                           section.offset > sections[static_cast<size_t>(parent)].offset;
        if (joins) {
            TRevisionSections& revision =
                newestFirst[static_cast<size_t>(revisionOf[static_cast<size_t>(parent)])];
            revisionOf[i] = revisionOf[static_cast<size_t>(parent)];
            revision.entries.insert(revision.entries.end(), section.entries.begin(),
                                    section.entries.end());
            if (section.eofEnd < 0) revision.incomplete = true;
            revision.end = std::max(revision.end, section.eofEnd < 0 ? size : section.eofEnd);
            continue;
        }
        if (parent >= 0 && revisionOf[static_cast<size_t>(parent)] < 0) break;
        TRevisionSections revision;
        revision.offset = section.offset;
        revision.trailer = section.trailer;
        revision.xref = section.isStream ? "stream" : "table";
        revision.entries = section.entries;
        revision.incomplete = section.eofEnd < 0;
        revision.end = section.eofEnd < 0 ? size : section.eofEnd;
        revisionOf[i] = static_cast<int32_t>(newestFirst.size());
        newestFirst.push_back(std::move(revision));
    }
    // An older revision ends before a newer one begins; one that does not is no revision.
    for (size_t i = 1; i < newestFirst.size(); ++i) {
        if (newestFirst[i].end > newestFirst[i - 1].offset) {
            chain.damage.push_back("the section at " + std::to_string(newestFirst[i].offset) +
                                   " ends after the newer section at " +
                                   std::to_string(newestFirst[i - 1].offset));
            newestFirst.resize(i);
            break;
        }
    }
    // A /XRefStm stream belongs to the revision whose bytes hold it: a later update may name
    // an older revision's stream again.
    for (const size_t i : streams) {
        const TSection& section = sections[i];
        if (section.parent < 0 || revisionOf[static_cast<size_t>(section.parent)] < 0) continue;
        size_t owner = static_cast<size_t>(revisionOf[static_cast<size_t>(section.parent)]);
        for (size_t r = newestFirst.size(); r-- > 0;) {
            if (newestFirst[r].end > section.offset) {
                owner = r;
                break;
            }
        }
        if (owner >= newestFirst.size()) continue;
        TRevisionSections& revision = newestFirst[owner];
        revision.xref = "hybrid";
        revision.entries.insert(revision.entries.end(), section.entries.begin(),
                                section.entries.end());
    }
    chain.revisions.assign(std::make_move_iterator(newestFirst.rbegin()),
                           std::make_move_iterator(newestFirst.rend()));
    if (!chain.revisions.empty() && !chain.revisions.back().incomplete &&
        HoldsBytesAfter(source, chain.revisions.back().end)) {
        TRevisionSections interrupted;
        interrupted.end = size;
        interrupted.incomplete = true;
        interrupted.offset = chain.revisions.back().end;
        chain.revisions.push_back(std::move(interrupted));
    }
    return chain;
}

}  // namespace tallowin
