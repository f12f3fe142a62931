// The revisions of a file: each write of it that ends in "%%EOF" (the original, then every
// update appended to it), read from its chain of cross-reference sections alone. A revision's
// sections are the one a "startxref" names, the /XRefStm stream of a hybrid table, and a
// linearized file's main section that its first-page section names through a /Prev pointing
// forward; a /Prev pointing back leads to the revision before.
//
// Only the sections and the few bytes after them are read: what a revision changed is
// measured from its entries against those of the revisions before it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tallowin {

class TPDFByteSource;

struct TRevisionEntry {
    int32_t number = 0;
    // 'n' in use, 'c' in an object stream, 'f' free.
    char kind = 0;
    // Offset ('n') or object stream number ('c').
    int64_t second = 0;
    // Generation ('n') or index inside the object stream ('c').
    int32_t third = 0;
};

struct TRevisionSections {
    // Where the revision ends: just past its "%%EOF" and the end of line after it; the file's
    // size for an incomplete revision.
    int64_t end = 0;
    // "table", "stream" or "hybrid"; empty when no section of it could be read.
    std::string xref;
    // The revision has no "%%EOF" of its own (an append that was interrupted).
    bool incomplete = false;
    // Every entry its sections list, the table's before its /XRefStm stream's.
    std::vector<TRevisionEntry> entries;
    // The trailer dictionary (or cross-reference stream dictionary) of the section its
    // "startxref" names, as PDF text.
    std::string trailer;
    // The offset of that section.
    int64_t offset = 0;
};

struct TRevisionChain {
    // Oldest first.
    std::vector<TRevisionSections> revisions;
    // What breaks the chain, one English sentence each; empty for a sound chain.
    std::vector<std::string> damage;
};

// Reads the chain from the file's last "startxref" back to its first section. Never throws
// for anything in the bytes (running out of memory does).
TRevisionChain ReadRevisionChain(TPDFByteSource& source);

}  // namespace tallowin
