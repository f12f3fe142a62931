// Rebuilding a damaged file's object table from a scan: which of several objects with one
// number counts, which keys the rebuilt trailer takes, and the objects inside the object
// streams found. The table is rebuilt in two steps: the objects with headers and the trailer
// before the password is known (the trailer names the encryption), the objects inside object
// streams after it (their data may be encrypted).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/document/document.h"

namespace tallowin {

class TPDFDictionary;
class TPDFStream;
class TPDFStructure;

// What the first step found for the second.
struct TPDFRebuildFindings {
    // Classic trailers and cross-reference stream dictionaries, newest (latest in the file)
    // first, then the trailer read from the chain before it failed.
    std::vector<TPDFDictionary*> Trailers;
    // Objects whose text holds "/ObjStm" or "/Catalog", in file order.
    std::vector<int32_t> ObjectStreams;
    std::vector<int32_t> Catalogs;
};

// Keeps one entry per object number: the one latest in the file, a compressed entry counting
// at its object stream's offset (its Offset field); of equal offsets the first listed.
void KeepLatestEntries(std::vector<TPDFXRefEntry>& entries);

// A rebuilt trailer: every key of the sources except those describing the cross-reference
// layout, each from the first source (newest first) whose value is usable - a reference must
// name an object of the document's table - or, when none is, from the first that has it.
// /Encrypt only from the first source whose /Root is usable, when one is. The keys named in
// kept are taken from keptFrom instead (when it has them).
TPDFDictionary* RebuiltTrailer(TPDFDocument& document, const std::vector<TPDFDictionary*>& sources,
                               const TPDFDictionary* keptFrom,
                               const std::vector<std::string>& kept);

// (object number, index) of each object an object stream's offset table lists, read from at
// most maxDecoded decoded bytes (its /First bytes are enough); the bytes decoded are added
// to decoded. Empty for a stream that is not an object stream.
std::vector<std::pair<int32_t, int32_t>> ObjectStreamMembers(const TPDFStream& stream,
                                                             int64_t maxDecoded, int64_t& decoded);

}  // namespace tallowin
